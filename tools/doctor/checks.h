#pragma once
// The checks, in the order they run: where the plug-in writes and finds its files, the card libraries,
// the card, the CA chain, the network, the clock and the devices. Each answers without asking for or
// presenting the CPS code, and without writing anything.

#include "tools/doctor/check.h"
#include "tools/doctor/context.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace doctor {

using CheckFunction = std::function<CheckResult(Context&)>;

struct Check {
    std::string name;
    CheckFunction run;
    std::chrono::seconds limit; // the longest it may take
};

const std::vector<Check>& allChecks();

CheckResult checkLog(Context& context);
CheckResult checkResources(Context& context);
CheckResult checkTimezone(Context& context);
CheckResult checkReaderLibrary(Context& context);
CheckResult checkReaders(Context& context);
CheckResult checkMica(Context& context);
CheckResult checkCardLibrary(Context& context);
CheckResult checkCard(Context& context);
CheckResult checkCertificate(Context& context);
CheckResult checkCaChain(Context& context);
CheckResult checkProxy(Context& context);
CheckResult checkEndpoint(Context& context);
CheckResult checkClock(Context& context);
CheckResult checkSerialPorts(Context& context);
CheckResult checkPcscReaders(Context& context);

} // namespace doctor
