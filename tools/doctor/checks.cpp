/*
 * Lists every check in the order it runs, each with a name, a function and the longest time it may
 * take, and maps a status to its lowercase name. The order matters because checks share one
 * Context: checkCard needs context.card from the card-library check and stores the cpsSlot that
 * checkCertificate reads.
 */
#include "tools/doctor/checks.h"

namespace doctor {

const std::vector<Check>& allChecks()
{
    using std::chrono::seconds;
    // The static table is built once, on the first call, and the returned reference stays valid
    // for the life of the program.
    static const std::vector<Check> checks = {
        {"log", checkLog, seconds(2)},
        {"resources", checkResources, seconds(2)},
        {"timezone", checkTimezone, seconds(3)},
        {"reader-library", checkReaderLibrary, seconds(3)},
        {"readers", checkReaders, seconds(3)},
        {"mica", checkMica, seconds(3)},
        {"card-library", checkCardLibrary, seconds(3)},
        {"card", checkCard, seconds(3)},
        {"certificate", checkCertificate, seconds(3)},
        {"ca-chain", checkCaChain, seconds(2)},
        {"proxy", checkProxy, seconds(12)},
        {"endpoint", checkEndpoint, seconds(12)},
        {"clock", checkClock, seconds(1)},
        {"serial-ports", checkSerialPorts, seconds(2)},
        {"pcsc-readers", checkPcscReaders, seconds(3)},
    };
    return checks;
}

const char* statusName(Status status)
{
    switch (status) {
    case Status::ok:
        return "ok";
    case Status::warn:
        return "warn";
    case Status::fail:
        // fail breaks out of the switch so that the function ends in a return; any value outside
        // the enum also maps to "fail".
        break;
    }
    return "fail";
}

} // namespace doctor
