#pragma once
// A contactless reader for the end-to-end tests: pcscd with the vpcd driver on a socket of its own
// (kavo-test-pcscd), and the virtual apCV card (apcv-card) put in its reader from a scenario
// (sim/README.md), or vsmartcard's own emulator holding the same application (tests/pcsc/vicc-apcv).
// All are stopped by their destructors.

#include "tests/support/host_runner.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

#include <memory>
#include <string>
#include <vector>

namespace testing_support {

class VirtualReader {
public:
    static constexpr const char* kName = "Kavo Virtual PCD 00 00";

    // Starts pcscd and waits for its reader; throws, with what pcscd said, when it does not come up.
    VirtualReader();

    unsigned port() const { return port_; }
    // Sends the plug-in's smart-card calls to this pcscd.
    void addTo(HostOptions& options) const;

private:
    TempDir dir_;
    std::unique_ptr<BackgroundProcess> pcscd_;
    unsigned port_ = 0;
};

class VirtualCard {
public:
    // Starts the card, which connects to the reader (after the scenario's insertion delay).
    VirtualCard(const VirtualReader& reader, const std::string& scenarioJson);

    // The card's trace: "Inserted", "PowerOn", "Apdu command=\"...\" length=N status=\"9000\"", ...
    std::vector<std::string> trace() const;
    // What the card program wrote on standard error (scenario errors).
    std::string errors() const;

private:
    TempDir dir_;
    std::unique_ptr<BackgroundProcess> card_;
};

// vsmartcard's vicc (type iso7816) with the Vitale application holding `file`: 62 82 on the last short
// read, 6B 00 past the end, control information on selections that ask for it.
class ViccCard {
public:
    ViccCard(const VirtualReader& reader, const std::string& file);

    // What vicc wrote on standard error.
    std::string errors() const;

private:
    TempDir dir_;
    std::unique_ptr<BackgroundProcess> card_;
};

} // namespace testing_support
