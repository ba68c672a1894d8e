#pragma once
// UTF-16 <-> UTF-8 and the system code page, through the system, for the Windows implementations only.
#include <filesystem>
#include <string>

namespace platform::windows {

std::string narrow(const std::wstring& wide);
std::wstring widen(const std::string& utf8);

// The text in the system's ANSI code page; characters it lacks become its default character.
std::string codePageText(const std::wstring& wide);

// The path as narrow file functions (fopen, std::ifstream of a char text) take it: in the ANSI code page,
// or as its short form when a character has no place there.
std::string narrowFileName(const std::filesystem::path& path);

} // namespace platform::windows
