#pragma once
// The reader layer's piece of the process-wide state (core/process.h).

#include "sc/reader_library.h"
#include "sc/sessions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace sc {

struct ReaderState {
    ReaderLibrary library;
    std::unordered_map<std::uint16_t, ReaderSession> sessions; // by the plug-in's own handle
    std::uint32_t nextHandle = 1;                              // wider than a handle so that running out is visible
    std::optional<std::string> configurationDirectory;         // computed on first use
};

ReaderState& readerState();

} // namespace sc
