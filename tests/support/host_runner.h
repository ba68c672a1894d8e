#pragma once
// Drives the built plug-in through the host harness in a child process, as the host application would.

#include "tests/support/json_text.h"
#include "tests/support/temp_dir.h"

#include <json/value.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

std::filesystem::path hostPath();         // the built kavo-host
std::filesystem::path doctorPath();       // the built kavo-doctor
std::filesystem::path builtPluginPath();  // the built Kavo.4DX in its bundle
std::filesystem::path sourceDir();
std::filesystem::path buildDir();

// A user profile folder for the plug-in's log ("USERPROFILE"), with or without the log folder.
class UserProfile {
public:
    explicit UserProfile(bool withLogFolder = true);
    // Fails the test when a credential of the suite shows in the plug-in's log or dump files.
    ~UserProfile();
    UserProfile(const UserProfile&) = delete;
    UserProfile& operator=(const UserProfile&) = delete;
    const std::filesystem::path& path() const { return dir_.path(); }
    std::filesystem::path logPath() const;
    std::string log() const;
    std::vector<std::string> logLines() const;
    // The log lines without their "[time] " prefix, e.g. "INFO : Chemin log : ...".
    std::vector<std::string> logMessages() const;

private:
    TempDir dir_;
};

// A copy of the plug-in's bundle in a folder of its own, so a test can choose the libraries beside it.
class PluginBundle {
public:
    PluginBundle();
    std::filesystem::path pluginPath() const;
    std::filesystem::path pluginFolder() const;
    // Copies a file beside the plug-in under the given name.
    void addLibrary(const std::filesystem::path& source, const std::string& name);
    void removeLibrary(const std::string& name);

private:
    TempDir dir_;
};

struct HostResult {
    int exitCode = -1;
    std::string out;
    std::string err;
    // One entry per script call: the answer text, or none when the result was left untouched.
    std::vector<std::optional<std::string>> answers;
    std::vector<int> selectors;

    const std::optional<std::string>& answer(size_t i) const { return answers.at(i); }
    // The answer parsed as JSON (fails the test when it is not JSON).
    Json::Value json(size_t i) const;
};

// The child inherits the test's environment, with SOFTHSM2_CONF set to an empty token folder
// (emptyTokenConfig()), then the options' changes.
struct HostOptions {
    std::map<std::string, std::string> env;  // added or replaced
    std::vector<std::string> unsetEnv;       // removed
    std::optional<std::filesystem::path> plugin;
    // A command the harness runs under (e.g. nsenter into the namespace of a card's token daemon).
    std::vector<std::string> prefix;
};

// Runs kavo-host --script with one line per call; each line is a JSON array [SELECTOR, ARG...].
HostResult runScript(const std::vector<std::string>& lines, const HostOptions& options = {});
// Runs kavo-host with raw arguments (after --plugin when given).
HostResult runHost(const std::vector<std::string>& args, const HostOptions& options = {},
                   const std::string& stdinText = {});

// The command line of a harness run with these options and arguments (after --plugin when given).
std::vector<std::string> hostCommand(const HostOptions& options, const std::vector<std::string>& args);

// The environment of a harness run with these options ("NAME=value" entries), for other built programs.
std::vector<std::string> childEnvironment(const HostOptions& options);

// A script line that runs a shell command between two calls (the harness waits for it); its answer is
// "exit STATUS", "exit 0" when it succeeded.
std::string shellStep(const std::string& command);

// Builds a script line from a selector and its arguments: integers stay numbers, texts become strings.
template <typename... Args>
std::string call(int selector, const Args&... args)
{
    Json::Value array(Json::arrayValue);
    array.append(selector);
    (array.append(Json::Value(args)), ...);
    return compact(array);
}

} // namespace testing_support
