/*
 * Runs the host program under test in a controlled environment and reads back what it produced.
 * UserProfile and PluginBundle give a test its own Documents folder and its own copy of the built
 * plug-in bundle. childEnvironment() and hostCommand() build the child's environment and arguments
 * from HostOptions, and runHost() starts it. runScript() feeds a script on standard input and
 * splits the JSON output into selectors and answers that HostResult::json() parses.
 */
#include "tests/support/host_runner.h"

#include "tests/support/credentials.h"
#include "tests/support/process.h"

#include "tests/support/test_card.h"

#include <unistd.h> // environ

#include <json/reader.h>

#include <memory>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace testing_support {

// These paths come from build-time macros.
std::filesystem::path hostPath() { return KAVO_TEST_HOST; }
std::filesystem::path doctorPath() { return KAVO_TEST_DOCTOR; }
std::filesystem::path builtPluginPath() { return KAVO_TEST_PLUGIN; }
std::filesystem::path sourceDir() { return KAVO_TEST_SOURCE_DIR; }
std::filesystem::path buildDir() { return KAVO_TEST_BUILD_DIR; }

UserProfile::UserProfile(bool withLogFolder) : dir_("kavo-profile")
{
    std::filesystem::create_directories(dir_.path() / "Documents");
    if (withLogFolder)
        std::filesystem::create_directories(dir_.path() / "Documents" / "norel_soap");
}

// The check runs when the profile is destroyed and reports through gtest, failing the test that is
// running at that moment.
UserProfile::~UserProfile() { expectNoCredentialIn(dir_.path() / "Documents"); }

std::filesystem::path UserProfile::logPath() const
{
    return dir_.path() / "Documents" / "norel_soap" / "logKavoPlug.log";
}

std::string UserProfile::log() const { return readFile(logPath()); }

std::vector<std::string> UserProfile::logLines() const
{
    std::vector<std::string> lines;
    std::istringstream in(log());
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

std::vector<std::string> UserProfile::logMessages() const
{
    std::vector<std::string> messages;
    for (const auto& line : logLines()) {
        // Strips a leading bracketed prefix up to the first "] ": "[x] started" gives "started". A
        // line not opening with "[" or lacking "] " stays whole.
        const auto end = line.find("] ");
        messages.push_back(line.rfind("[", 0) == 0 && end != std::string::npos ? line.substr(end + 2) : line);
    }
    return messages;
}

PluginBundle::PluginBundle() : dir_("kavo-bundle")
{
    // The built plug-in's grandparent folder is copied as Contents, with symlinks kept as links,
    // so pluginFolder() and pluginPath() find the same layout in the copy.
    const auto contents = builtPluginPath().parent_path().parent_path();
    std::filesystem::copy(contents, dir_.path() / "Contents",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
}

std::filesystem::path PluginBundle::pluginFolder() const
{
    return dir_.path() / "Contents" / builtPluginPath().parent_path().filename();
}

std::filesystem::path PluginBundle::pluginPath() const { return pluginFolder() / builtPluginPath().filename(); }

void PluginBundle::addLibrary(const std::filesystem::path& source, const std::string& name)
{
    std::filesystem::copy_file(source, pluginFolder() / name, std::filesystem::copy_options::overwrite_existing);
}

// A missing file is no error: remove then answers false.
void PluginBundle::removeLibrary(const std::string& name) { std::filesystem::remove(pluginFolder() / name); }

Json::Value HostResult::json(size_t i) const
{
    const auto& text = answer(i);
    // A null answer means the call left its result untouched, so this throws instead of parsing
    // nothing.
    if (!text)
        throw std::runtime_error("call " + std::to_string(i) + " left the result untouched");
    Json::Value value;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    if (!reader->parse(text->data(), text->data() + text->size(), &value, &errors))
        throw std::runtime_error("answer " + std::to_string(i) + " is not JSON: " + *text);
    return value;
}

std::vector<std::string> childEnvironment(const HostOptions& options)
{
    std::map<std::string, std::string> env;
    // Entries without '=' are dropped, and the map orders the child's variables by name.
    for (char** entry = environ; *entry; ++entry) {
        std::string text(*entry);
        const auto equals = text.find('=');
        if (equals != std::string::npos)
            env[text.substr(0, equals)] = text.substr(equals + 1);
    }
    // Every run gets a card library that initialises, unless the test says otherwise.
    env["SOFTHSM2_CONF"] = emptyTokenConfig().string();
    // A CA chain update never reaches the real publication server: nothing listens on the discard port.
    env["KAVO_PKI_URL"] = "http://127.0.0.1:9";
    // Order matters: the defaults above are set first, unsetEnv can remove them, and options.env
    // is applied last, so a name that is both unset and given ends up with the given value.
    for (const auto& name : options.unsetEnv)
        env.erase(name);
    for (const auto& [name, value] : options.env)
        env[name] = value;
    std::vector<std::string> out;
    for (const auto& [name, value] : env)
        out.push_back(name + "=" + value);
    return out;
}

std::vector<std::string> hostCommand(const HostOptions& options, const std::vector<std::string>& args)
{
    // E.g. an empty prefix, plugin "/p/lib.so" and args {"--script", "-"} give {host, "--plugin",
    // "/p/lib.so", "--script", "-"}.
    std::vector<std::string> argv = options.prefix;
    argv.push_back(hostPath().string());
    if (options.plugin) {
        argv.push_back("--plugin");
        argv.push_back(options.plugin->string());
    }
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

HostResult runHost(const std::vector<std::string>& args, const HostOptions& options, const std::string& stdinText)
{
    const ProcessResult run = runProcess(hostCommand(options, args), stdinText, childEnvironment(options));
    HostResult result;
    result.exitCode = run.exitCode;
    result.out = run.out;
    result.err = run.err;
    return result;
}

std::string shellStep(const std::string& command)
{
    Json::Value line;
    line["run"] = command;
    // A script line that asks the host to run a shell command: a JSON object with the key "run".
    return compact(line);
}

HostResult runScript(const std::vector<std::string>& lines, const HostOptions& options)
{
    std::string script;
    for (const auto& text : lines)
        script += text + "\n";
    HostResult result = runHost({"--script", "-"}, options, script);
    std::istringstream out(result.out);
    std::string text;
    std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    while (std::getline(out, text)) {
        Json::Value value;
        std::string errors;
        // Output lines that are not JSON objects are skipped, so selectors and answers hold one
        // entry per recognised line, index for index.
        if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors) || !value.isObject())
            continue;
        if (value.isMember("run")) {
            // A shell step gets selector 0 and the answer "exit N", where N is the number the host
            // printed under "run".
            result.selectors.push_back(0);
            result.answers.emplace_back("exit " + std::to_string(value["run"].asInt()));
            continue;
        }
        result.selectors.push_back(value["selector"].asInt());
        // A null answer stays nullopt, which json() turns into its "left the result untouched"
        // error.
        if (value["answer"].isNull())
            result.answers.emplace_back(std::nullopt);
        else
            result.answers.emplace_back(value["answer"].asString());
    }
    return result;
}

} // namespace testing_support
