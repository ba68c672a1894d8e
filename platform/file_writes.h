#pragma once
// The plug-in's file writes (its log, the CA chain, the dump files) go through one table, so that a test
// can make any call fail as a full disk or a read-only folder would. The system's calls open a file
// without following a link at its name and without waiting on what is there: only a regular file is
// written, and a named pipe, a device, a folder or a link is refused (notRegularFile()). The process keeps
// the table (core::Process) and hands it to what writes.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <system_error>

namespace platform {

using FileHandle = std::intptr_t; // a descriptor or a HANDLE
inline constexpr FileHandle kNoFile = -1;

enum class OpenFor {
    append,        // made when missing; every write lands at the end, whoever else writes to the file
    appendEmptied, // the same, emptied first
    replace,       // made when missing, emptied
    createNew,     // made; refused when anything is at the path already
};

struct FileWrites {
    std::function<std::error_code(const std::filesystem::path& path, OpenFor mode, FileHandle& file)> open;
    // All the bytes unless an error stops the write: `written` says how many reached the file.
    std::function<std::error_code(FileHandle file, std::string_view bytes, std::size_t& written)> write;
    // The handle is released even when the close reports an error (a write the system had deferred).
    std::function<std::error_code(FileHandle file)> close;

    static FileWrites system();
};

// The pieces written one after the other to the file, which is closed again; the first error, if any. A
// file opened but not written whole is removed: cut, it would pass for the whole text.
std::error_code writeWholeFile(const FileWrites& calls, const std::filesystem::path& path, OpenFor mode,
                               std::initializer_list<std::string_view> pieces);

} // namespace platform
