#pragma once
// Which readers hold the Vitale and the CPS card: resource names the reader library and MICA understand,
// a PC/SC reader name or the GALSS names "Vitale" and "CPS".

#include <string>

namespace sc {

struct ResourcePair {
    std::string vitale;
    std::string cps;
};

// The applied pair feeds the reader library and MICA; the recorded pair is only reported.
struct ReaderAssignment {
    ResourcePair applied;
    ResourcePair recorded;
};

// The process-wide assignment, both pairs empty at load.
const ReaderAssignment& readerAssignment();

// The Vitale resource in use (applied pair).
const std::string& vitaleResource();

// Assigns the two resources. With `apply`, an empty resource means "auto"; "auto" takes the first listed
// reader of its type, else the GALSS name; the pair is applied and the reader library initialised with
// it. Without `apply` the pair is recorded as given.
void assignReaders(std::string vitale, std::string cps, bool apply);

} // namespace sc
