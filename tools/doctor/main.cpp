// kavo-doctor: what stands between this workstation and the insurer's teleservices, checked without the
// CPS code and without writing anything.
//
//   kavo-doctor [--bundle DIR] [--url URL] [--proxy PROXY] [--json]
//
// --bundle: the Kavo.bundle to look at (default: the one beside this program); --url: the insurer's
// endpoint (default: the built-in one); --proxy: the proxy the host names (its "Proxy" parameter, with
// the credentials in the address, or DIRECT); --json: the report as one JSON document.
// Exit status: 0 all ok, 1 something warns, 2 something fails, 3 a malformed command line.

#include "platform/module_path.h"
#include "platform/terminal.h"
#include "tools/doctor/checks.h"
#include "tools/doctor/report.h"
#include "tools/doctor/runner.h"
#include "transport/request_parameters.h"
#include "utils/file.h"

#include <curl/curl.h>
#include <json/writer.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

namespace {

constexpr int kUsageStatus = 3;
// Under the 30 seconds a support call can wait, whatever hangs.
constexpr std::chrono::seconds kTotalTime{28};

struct Options {
    std::filesystem::path bundle;
    std::string url = transport::kDefaultEndpoint;
    std::optional<std::string> proxy;
    bool json = false;
};

std::optional<Options> parse(int argc, char** argv)
{
    Options options;
    options.bundle = platform::executablePath().parent_path() / "Kavo.bundle";
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--json") {
            options.json = true;
        } else if ((argument == "--bundle" || argument == "--url" || argument == "--proxy") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (argument == "--bundle")
                options.bundle = utils::pathFromUtf8(value);
            else if (argument == "--url")
                options.url = value;
            else
                options.proxy = value;
        } else {
            std::cerr << "kavo-doctor: unexpected argument " << argument << "\n"
                      << "usage: kavo-doctor [--bundle DIR] [--url URL] [--proxy PROXY] [--json]\n";
            return std::nullopt;
        }
    }
    return options;
}

int run(const Options& options)
{
    auto context = std::make_shared<doctor::Context>(doctor::Context::forBundle(options.bundle, options.url));
    context->proxyParameter = options.proxy;
    if (!options.json)
        std::cout << "kavo-doctor : " << utils::pathToUtf8(options.bundle) << " -> " << options.url << "\n"
                  << std::flush;
    // The check under way, written over once it ends: only on a terminal, where the line is erased; a
    // report saved to a file or read through a pipe keeps its lines alone.
    const bool progress = !options.json && platform::standardErrorIsTerminal();
    const auto started = [&](const std::string& name) {
        if (progress)
            std::cerr << "... " << name << "\r" << std::flush;
    };
    const auto finished = [&](const doctor::CheckResult& result) {
        if (progress)
            std::cerr << "\r" << std::string(4 + result.name.size(), ' ') << "\r" << std::flush;
        if (!options.json)
            std::cout << doctor::textLine(result) << std::flush;
    };
    const auto outcome = doctor::runChecks(doctor::allChecks(), context, kTotalTime, started, finished);
    if (options.json) {
        Json::StreamWriterBuilder writer;
        writer["indentation"] = "  ";
        writer["emitUTF8"] = true;
        std::cout << Json::writeString(writer, doctor::jsonReport(outcome.results)) << "\n";
    } else {
        std::cout << doctor::summaryLine(outcome.results);
    }
    std::cout.flush();
    const int status = doctor::exitStatus(outcome.results);
    // A check still hangs in a library: leave without waiting for it or unloading anything.
    if (outcome.abandoned)
        std::_Exit(status);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    const auto options = parse(argc, argv);
    if (!options)
        return kUsageStatus;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    try {
        return run(*options);
    } catch (const std::exception& e) {
        std::cerr << "kavo-doctor: " << e.what() << "\n";
        return 2;
    }
}
