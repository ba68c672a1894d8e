#pragma once
// The host's side of a session with the plug-in: loads it with the system's loader, hands over the
// initialisation block, calls commands with exactly the parameters the manifest declares, and answers
// the set-text callback. Each parameter array and the initialisation block lie right before an
// unreadable page, so a plug-in reading past them crashes. What the plug-in does against the interface
// (writing outside the supported version, a set-text call without the current result, a result not
// copied back) is recorded as a fault.

#include "core/host_abi.h"
#include "platform/dynamic_library.h"
#include "tools/host/declared_commands.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace harness {

// One argument as the caller wrote it: an integer or a UTF-8 text.
using Argument = std::variant<std::int32_t, std::string>;

struct Call {
    std::int32_t selector = 0;
    std::vector<Argument> arguments;      // fewer than declared: the rest are 0 or the empty text
    std::optional<std::string> result;    // the result's text before the call
    // Not a call: a command of the system's shell run between two calls, as a test changes the world the
    // plug-in works in (a card taken out, a token daemon restarted) in the middle of a host session.
    std::optional<std::string> shellCommand;
};

class HostSession {
public:
    explicit HostSession(const std::filesystem::path& pluginPath);

    void initialise(std::int32_t selector = -1); // -1 or -200, with an initialisation block
    void shutdown();    // selector -2
    // Throws UsageError when the arguments do not fit the command's declaration.
    void check(const Call& call) const;
    // The answer, or none when the call left the result untouched.
    std::optional<std::string> call(const Call& call);

    const std::vector<std::string>& faults() const { return faults_; }

private:
    platform::DynamicLibrary library_;
    host::EntryPoint entry_ = nullptr;
    DeclaredCommands declared_;
    std::vector<std::string> faults_;
    std::int32_t calls_ = 0;
};

} // namespace harness
