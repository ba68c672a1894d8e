// The host harness: loads the plug-in with the system's loader and calls its entry point the way the
// host application does (tools/host/host_session.h).
//
//   kavo-host [--plugin PATH] SELECTOR [ARG...]     ARG is int:N, text:S or file:PATH
//   kavo-host [--plugin PATH] --script FILE|-       one call per line: [SELECTOR, ARG...], or
//                                                    {"call": [SELECTOR, ARG...], "result": TEXT}
//                                                    to start from a result that already holds TEXT;
//                                                    from standard input (-) each line is run and
//                                                    answered as it comes, before the next is read;
//                                                    {"setenv": [NAME, VALUE]} changes the harness's
//                                                    environment there, as a host may (no answer line);
//                                                    {"run": COMMAND} runs a shell command in between
//             [--sample N]                           after every N calls of the script, a line
//                                                    {"sample":CALLS,"rss_kib":R,"fds":F} on standard error
// Exit status: 0 when the calls ran, 2 for a malformed argument or a plug-in that cannot be loaded,
// 3 when the plug-in broke the host interface (the faults are written to standard error).

#include "platform/environment.h"
#include "platform/library_names.h"
#include "platform/module_path.h"
#include "platform/process_usage.h"
#include "tools/host/host_session.h"
#include "tools/host/usage_error.h"

#include <json/reader.h>
#include <json/value.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using harness::Argument;
using harness::Call;
using harness::UsageError;

std::int32_t parseInteger(const std::string& text)
{
    try {
        size_t used = 0;
        long long value = std::stoll(text, &used);
        if (used != text.size() || value < INT32_MIN || value > INT32_MAX)
            throw UsageError("not a 32-bit integer: " + text);
        return static_cast<std::int32_t>(value);
    } catch (const std::logic_error&) {
        throw UsageError("not a 32-bit integer: " + text);
    }
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw UsageError("cannot read " + path);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

Argument parseArgument(const std::string& text)
{
    if (text.rfind("int:", 0) == 0)
        return parseInteger(text.substr(4));
    if (text.rfind("text:", 0) == 0)
        return text.substr(5);
    if (text.rfind("file:", 0) == 0)
        return readFile(text.substr(5));
    throw UsageError("argument must be int:N, text:S or file:PATH: " + text);
}

Call parseCallArray(const Json::Value& value, const std::string& line)
{
    if (!value.isArray() || value.empty() || !value[0].isInt())
        throw UsageError("script line must be a JSON array [SELECTOR, ARG...]: " + line);
    Call call;
    call.selector = value[0].asInt();
    for (Json::ArrayIndex i = 1; i < value.size(); ++i) {
        if (value[i].isInt())
            call.arguments.emplace_back(value[i].asInt());
        else if (value[i].isString())
            call.arguments.emplace_back(value[i].asString());
        else
            throw UsageError("script argument must be an integer or a string: " + line);
    }
    return call;
}

Call parseScriptLine(const std::string& line)
{
    Json::Value value;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    if (!reader->parse(line.data(), line.data() + line.size(), &value, &errors))
        throw UsageError("script line is not JSON: " + line);
    if (!value.isObject())
        return parseCallArray(value, line);
    if (value.isMember("run")) {
        if (!value["run"].isString() || value.size() != 1)
            throw UsageError("script \"run\" must be a text, alone: " + line);
        Call run;
        run.shellCommand = value["run"].asString();
        return run;
    }
    Call call = parseCallArray(value["call"], line);
    if (value.isMember("result")) {
        if (!value["result"].isString())
            throw UsageError("script \"result\" must be a text: " + line);
        call.result = value["result"].asString();
    }
    return call;
}

std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", c);
                out += escape;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

// A script line that holds a call; none for a blank line.
std::optional<Call> scriptCall(const std::string& line)
{
    if (line.find_first_not_of(" \t\r") == std::string::npos)
        return std::nullopt;
    return parseScriptLine(line);
}

// A line of a script read as it runs that changes the environment instead of calling: done, true.
bool setsEnvironment(const std::string& line)
{
    Json::Value value;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    if (!reader->parse(line.data(), line.data() + line.size(), &value, &errors) || !value.isObject() ||
        !value.isMember("setenv"))
        return false;
    const Json::Value& setting = value["setenv"];
    if (!setting.isArray() || setting.size() != 2 || !setting[0].isString() || !setting[1].isString())
        throw UsageError("script \"setenv\" must be [NAME, VALUE]: " + line);
    platform::setEnvironmentVariable(setting[0].asString(), setting[1].asString());
    return true;
}

std::vector<Call> readScript(const std::string& file)
{
    std::ifstream in(file);
    if (!in)
        throw UsageError("cannot read " + file);
    std::vector<Call> calls;
    std::string line;
    while (std::getline(in, line)) {
        if (auto call = scriptCall(line))
            calls.push_back(std::move(*call));
    }
    return calls;
}

std::filesystem::path defaultPlugin()
{
    return platform::executablePath().parent_path() / "Kavo.bundle" / "Contents" / platform::bundleBinaryFolder() /
           "Kavo.4DX";
}

// What the command line asks for.
struct Invocation {
    std::filesystem::path plugin = defaultPlugin();
    bool script = false;
    // A script from standard input is read as it runs, so that a caller can act between two calls.
    bool streamed = false;
    std::vector<Call> calls; // known before the first call: the command line's, or a script file's
    long long sampleEvery = 0;
};

Invocation parseInvocation(const std::vector<std::string>& args)
{
    Invocation invocation;
    size_t next = 0;
    if (next < args.size() && args[next] == "--plugin") {
        if (next + 1 >= args.size())
            throw UsageError("--plugin needs a path");
        invocation.plugin = args[next + 1];
        next += 2;
    }
    if (next >= args.size())
        throw UsageError("usage: kavo-host [--plugin PATH] SELECTOR [ARG...] | --script FILE");
    invocation.script = args[next] == "--script";
    if (!invocation.script) {
        Call call;
        call.selector = parseInteger(args[next]);
        for (size_t i = next + 1; i < args.size(); ++i)
            call.arguments.push_back(parseArgument(args[i]));
        invocation.calls.push_back(std::move(call));
        return invocation;
    }
    if (next + 1 >= args.size())
        throw UsageError("--script needs a file or -");
    invocation.streamed = args[next + 1] == "-";
    if (!invocation.streamed)
        invocation.calls = readScript(args[next + 1]);
    if (next + 2 < args.size()) {
        if (args[next + 2] != "--sample" || next + 3 >= args.size())
            throw UsageError("after the script: --sample N");
        invocation.sampleEvery = parseInteger(args[next + 3]);
        if (invocation.sampleEvery <= 0)
            throw UsageError("--sample needs a positive count");
    }
    return invocation;
}

int run(int argc, char** argv)
{
    const Invocation invocation = parseInvocation(std::vector<std::string>(argv + 1, argv + argc));
    harness::HostSession host(invocation.plugin);
    for (const auto& call : invocation.calls)
        if (!call.shellCommand)
            host.check(call);
    host.initialise();
    long long done = 0;
    const auto perform = [&](const Call& call) {
        if (call.shellCommand) {
            std::cout.flush();
            std::cout << "{\"run\":" << std::system(call.shellCommand->c_str()) << "}\n";
            std::cout.flush();
            return;
        }
        const auto answer = host.call(call);
        if (invocation.sampleEvery > 0 && ++done % invocation.sampleEvery == 0) {
            const platform::ProcessUsage usage = platform::currentProcessUsage();
            std::cerr << "{\"sample\":" << done << ",\"rss_kib\":" << usage.residentKiB
                      << ",\"fds\":" << usage.openDescriptors << "}" << std::endl;
        }
        if (invocation.script)
            std::cout << "{\"selector\":" << call.selector << ",\"answer\":" << (answer ? quoted(*answer) : "null")
                      << "}\n";
        else if (answer)
            std::cout << *answer << '\n';
        std::cout.flush();
    };
    for (const auto& call : invocation.calls)
        perform(call);
    for (std::string line; invocation.streamed && std::getline(std::cin, line);) {
        if (setsEnvironment(line))
            continue;
        if (auto call = scriptCall(line)) {
            if (!call->shellCommand)
                host.check(*call);
            perform(*call);
        }
    }
    host.shutdown();
    for (const auto& fault : host.faults())
        std::cerr << "kavo-host: plug-in fault: " << fault << '\n';
    return host.faults().empty() ? 0 : 3;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "kavo-host: " << e.what() << '\n';
        return 2;
    }
}
