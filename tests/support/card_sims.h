#pragma once
// The simulators of the reader library and MICA as the tests drive them: scenario files, call traces
// and the MICA library files to place beside a plug-in copy.

#include "tests/support/host_runner.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// The built MICA simulator, or one of its variants lacking an entry point ("_noinit", "_noterminer",
// "_noversion", "_nopresence", "_nosig").
std::filesystem::path micaSimulator(const std::string& variant = "");

class CardSimulators {
public:
    CardSimulators();

    // Scenarios (JSON texts); without one the simulator shows an empty, healthy environment.
    void readerScenario(const std::string& json);
    void micaScenario(const std::string& json);

    // One line per call the plug-in made, e.g. "Lec_IntroductionMstCPS session=1 timeout=10".
    std::vector<std::string> readerTrace() const;
    std::vector<std::string> micaTrace() const;

    // The host options pointing both simulators at these files.
    HostOptions options() const;

private:
    TempDir dir_;
    bool readerScenario_ = false;
    bool micaScenario_ = false;
};

} // namespace testing_support
