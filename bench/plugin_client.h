#pragma once
// The plug-in loaded once in this process and called through its entry point as the host calls it: an
// initialisation block with the set-text callback, parameter arrays of text and integer values, and a
// result the callback fills. Unlike the host harness it adds nothing to a call (no guard pages), so that
// a call costs what it costs the host.

#include "core/host_abi.h"
#include "platform/dynamic_library.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace bench {

using Argument = std::variant<std::int32_t, std::string>;

class PluginClient {
public:
    // Loads the plug-in file; throws std::runtime_error when it cannot be loaded.
    explicit PluginClient(const std::filesystem::path& plugin);

    // Selector -1 with an initialisation block: on the first call, the plug-in's start-up.
    void initialise();
    // The answer in UTF-8, or none when the call left the result untouched.
    std::optional<std::string> call(std::int32_t selector, const std::vector<Argument>& arguments = {});

private:
    platform::DynamicLibrary library_;
    host::EntryPoint entry_ = nullptr;
};

} // namespace bench
