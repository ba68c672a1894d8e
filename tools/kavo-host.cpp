// The host harness: loads the plug-in with the system's loader and calls its entry point the way the
// host application does (initialisation block, integer and UTF-16 text parameters, set-text callback).
//
//   kavo-host [--plugin PATH] SELECTOR [ARG...]     ARG is int:N, text:S or file:PATH
//   kavo-host [--plugin PATH] --script FILE|-       one JSON array [SELECTOR, ARG...] per line

#include "platform/dynamic_library.h"
#include "platform/library_names.h"
#include "platform/module_path.h"
#include "plugin/host_abi.h"
#include "utils/encoding.h"

#include <json/reader.h>
#include <json/value.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Marks a malformed command line or script; main catches it along with every other std::exception,
// so it too ends the run with status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The host's result value and the storage its text lives in.
struct Result {
    // The result slot handed to the plug-in; after a set-text callback it points into storage, so
    // it is valid only while this Result lives.
    host::Text value{0, nullptr};
    std::u16string storage;
    // Lets call() tell a command that sent no text from one that sent the empty text.
    bool set = false;
};

// The Result of the entry-point call in progress, set just before each call and cleared after; a
// callback outside a call is ignored, and only one call can be in progress at a time.
Result* currentResult = nullptr;

void hostCallback(std::int32_t entry, void* block)
{
    // Other entries and callbacks outside a call return without touching the block.
    if (entry != host::kSetTextEntry || !currentResult)
        return;
    auto* call = static_cast<host::SetTextCall*>(block);
    // Copies the plug-in's NUL-terminated UTF-16 text into owned storage, with a null text
    // becoming empty, so the answer does not depend on the plug-in's buffer.
    currentResult->storage = call->text ? std::u16string(call->text) : std::u16string();
    currentResult->value.length = static_cast<std::int32_t>(currentResult->storage.size());
    currentResult->value.units = currentResult->storage.data();
    currentResult->set = true;
    // Hands the stored text back to the plug-in with error 0.
    call->result = currentResult->value;
    call->error = 0;
}

// One host parameter: an integer or a text, kept alive for the call.
class Argument {
public:
    static Argument integer(std::int32_t value)
    {
        Argument a;
        a.integer_ = value;
        a.isText_ = false;
        return a;
    }
    static Argument text(const std::string& utf8)
    {
        Argument a;
        // The UTF-8 input is converted to UTF-16 once, here.
        a.units_ = utils::utf8ToUtf16(utf8);
        a.isText_ = true;
        return a;
    }
    // The address given to the plug-in: the int32 itself, or a Text rebuilt from units_ on each
    // call because the Argument may have been moved since it was made. call() takes these pointers
    // only after the argument vector is complete.
    void* pointer()
    {
        if (!isText_)
            return &integer_;
        text_.length = static_cast<std::int32_t>(units_.size());
        text_.units = units_.data();
        return &text_;
    }

private:
    bool isText_ = false;
    std::int32_t integer_ = 0;
    std::u16string units_;
    host::Text text_{0, nullptr};
};

struct Call {
    std::int32_t selector = 0;
    std::vector<Argument> arguments;
};

class Plugin {
public:
    // Throws std::runtime_error, which main reports with status 2, when the library does not load
    // or has no "FourDPackex".
    explicit Plugin(const std::filesystem::path& path) : library_(platform::DynamicLibrary::open(path))
    {
        if (!library_)
            throw std::runtime_error("cannot load " + path.string() + ": " + platform::DynamicLibrary::lastError());
        entry_ = library_.function<host::EntryPoint>("FourDPackex");
        if (!entry_)
            throw std::runtime_error("no FourDPackex in " + path.string());
    }

    void initialise()
    {
        // Selector -1 carries the block holding hostCallback; run calls this before any command.
        host::InitBlock block{0, hostCallback};
        Result result;
        currentResult = &result;
        entry_(-1, &block, nullptr, &result.value);
        currentResult = nullptr;
    }

    void shutdown()
    {
        Result result;
        currentResult = &result;
        // Selector -2 with no parameters, after the last command.
        entry_(-2, nullptr, nullptr, &result.value);
        currentResult = nullptr;
    }

    // The answer text, or none when the command left the result untouched.
    std::optional<std::string> call(Call& call)
    {
        // One pointer per argument, ended by a null pointer; they point into call.arguments, which
        // must stay unchanged during the entry call.
        std::vector<void*> pointers;
        for (auto& argument : call.arguments)
            pointers.push_back(argument.pointer());
        pointers.push_back(nullptr);
        Result result;
        currentResult = &result;
        entry_(call.selector, pointers.data(), nullptr, &result.value);
        currentResult = nullptr;
        if (!result.set)
            return std::nullopt;
        // The UTF-16 units, counted by the length the callback set, are converted back to UTF-8.
        return utils::utf16ToUtf8(std::u16string_view(result.value.units, static_cast<size_t>(result.value.length)));
    }

private:
    platform::DynamicLibrary library_;
    host::EntryPoint entry_ = nullptr;
};

std::int32_t parseInteger(const std::string& text)
{
    try {
        size_t used = 0;
        long long value = std::stoll(text, &used);
        // The whole text must be used and fit in int32: "12" gives 12, while "12x" (2 of 3
        // characters used) and "2147483648" are refused.
        if (used != text.size() || value < INT32_MIN || value > INT32_MAX)
            throw UsageError("not a 32-bit integer: " + text);
        return static_cast<std::int32_t>(value);
    } catch (const std::logic_error&) {
        throw UsageError("not a 32-bit integer: " + text);
    }
}

std::string readFile(const std::string& path)
{
    // Read in binary so the file's bytes reach the text parameter unchanged.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw UsageError("cannot read " + path);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

Argument parseArgument(const std::string& text)
{
    // rfind from position 0 tests only the prefix: "int:7" gives integer 7, "text:" gives the
    // empty text, and "file:a.xml" gives a.xml's content as a text.
    if (text.rfind("int:", 0) == 0)
        return Argument::integer(parseInteger(text.substr(4)));
    if (text.rfind("text:", 0) == 0)
        return Argument::text(text.substr(5));
    if (text.rfind("file:", 0) == 0)
        return Argument::text(readFile(text.substr(5)));
    throw UsageError("argument must be int:N, text:S or file:PATH: " + text);
}

Call parseScriptLine(const std::string& line)
{
    Json::Value value;
    std::string errors;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    // For example, [7, 3, "abc"] gives selector 7 with an integer and a text; booleans, reals,
    // null and nested values are refused.
    if (!reader->parse(line.data(), line.data() + line.size(), &value, &errors) || !value.isArray() ||
        value.empty() || !value[0].isInt())
        throw UsageError("script line must be a JSON array [SELECTOR, ARG...]: " + line);
    Call call;
    call.selector = value[0].asInt();
    for (Json::ArrayIndex i = 1; i < value.size(); ++i) {
        if (value[i].isInt())
            call.arguments.push_back(Argument::integer(value[i].asInt()));
        else if (value[i].isString())
            call.arguments.push_back(Argument::text(value[i].asString()));
        else
            throw UsageError("script argument must be an integer or a string: " + line);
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

std::vector<Call> readScript(const std::string& file)
{
    std::ifstream stream;
    std::istream* in = &std::cin;
    if (file != "-") {
        stream.open(file);
        if (!stream)
            throw UsageError("cannot read " + file);
        in = &stream;
    }
    std::vector<Call> calls;
    std::string line;
    // Lines of only spaces, tabs or CR are skipped; every line is parsed before the plug-in is
    // loaded, so one bad line fails the run before anything is sent.
    while (std::getline(*in, line)) {
        if (line.find_first_not_of(" \t\r") != std::string::npos)
            calls.push_back(parseScriptLine(line));
    }
    return calls;
}

std::filesystem::path defaultPlugin()
{
    return platform::executablePath().parent_path() / "Kavo.bundle" / "Contents" / platform::bundleBinaryFolder() /
           "Kavo.4DX";
}

int run(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::filesystem::path pluginPath = defaultPlugin();
    size_t next = 0;
    // --plugin is recognised only as the first argument.
    if (next < args.size() && args[next] == "--plugin") {
        if (next + 1 >= args.size())
            throw UsageError("--plugin needs a path");
        pluginPath = args[next + 1];
        next += 2;
    }
    if (next >= args.size())
        throw UsageError("usage: kavo-host [--plugin PATH] SELECTOR [ARG...] | --script FILE");

    std::vector<Call> calls;
    const bool script = args[next] == "--script";
    if (script) {
        if (next + 1 >= args.size())
            throw UsageError("--script needs a file or -");
        calls = readScript(args[next + 1]);
    } else {
        Call call;
        call.selector = parseInteger(args[next]);
        for (size_t i = next + 1; i < args.size(); ++i)
            call.arguments.push_back(parseArgument(args[i]));
        calls.push_back(std::move(call));
    }

    // The plug-in is loaded only after the whole command line or script has parsed.
    Plugin plugin(pluginPath);
    plugin.initialise();
    for (auto& call : calls) {
        const auto answer = plugin.call(call);
        if (script)
            std::cout << "{\"selector\":" << call.selector << ",\"answer\":" << (answer ? quoted(*answer) : "null")
                      << "}\n";
        else if (answer)
            std::cout << *answer << '\n';
        // Flushed after each call so each answer is out before the next call starts.
        std::cout.flush();
    }
    // Reached only when every call returns; an exception from a call skips the shutdown.
    plugin.shutdown();
    return 0;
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
