#pragma once
// Which readers hold the Vitale and the CPS card: resource names the reader library and MICA understand,
// a PC/SC reader name or the GALSS names "Vitale" and "CPS". The reader commands set it; the card
// session's slot choice and MICA's presence check are handed the names they need from it.

#include <string>

namespace core {

struct ResourcePair {
    std::string vitale;
    std::string cps;
};

// The applied pair feeds the reader library, MICA and the PKCS#11 slot choice; the recorded pair is only
// reported.
struct ReaderAssignment {
    ResourcePair applied;
    ResourcePair recorded;
};

// The process-wide assignment, both pairs empty at load.
ReaderAssignment& readerAssignment();

} // namespace core
