#pragma once
// The MICA library, loaded at run time on first use. Each wrapper loads the library when it is not
// loaded yet, answers kNotAvailable when its entry point is missing, and otherwise logs and calls it.

#include "platform/dynamic_library.h"

#include <cstdint>
#include <filesystem>

namespace mica {

// What a wrapper answers when MICA or its entry point could not be found.
inline constexpr std::uint16_t kNotAvailable = 65535;

// Searches the candidate files, loads the first one that loads and resolves the entry points. A failed
// search leaves MICA unloaded, so the next call searches again.
void loadMica();
// The first candidate of a plug-in folder that loads, logged as it is searched; empty when none does.
platform::DynamicLibrary loadFirstCandidate(const std::filesystem::path& pluginFolder);

std::uint16_t MICA_Init(void* reserved);
std::uint16_t MICA_Terminer();
// `version` holds kVersionBufferSize bytes.
std::uint16_t MICA_LireVersion(char* version);
// `serial` holds at least kSerialBufferSize bytes: the serial number to check, or zeroes to receive the
// serial number of the card present.
std::uint16_t MICA_ControlePresenceCarteVitale(const char* resource, char* serial, unsigned char* state);

} // namespace mica
