#pragma once
// UTF-16 <-> UTF-8 and the system code page, through the system, for the Windows implementations only.
#include <filesystem>
#include <optional>
#include <string>

namespace platform::windows {

std::string narrow(const std::wstring& wide);
std::wstring widen(const std::string& utf8);

// The text in the system's ANSI code page; characters it lacks become its default character.
std::string codePageText(const std::wstring& wide);

// The path as narrow file functions (fopen, std::ifstream of a char text) take it: in the ANSI code page,
// or as its short form when a character has no place there.
std::string narrowFileName(const std::filesystem::path& path);

// The system's message for an error code, in its default language, as the system writes it (usually
// ending with a line break); none when it has none.
std::optional<std::string> systemMessage(unsigned long code);

} // namespace platform::windows
