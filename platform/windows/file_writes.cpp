/*
 * Gives the Windows file calls behind FileWrites: opening in the requested mode, writing in full,
 * and closing. Every open shares the file fully and refuses anything but a regular file, including
 * a link at the name. replace and appendEmptied first create or truncate the file; the append
 * modes then reopen it with append-only access.
 */
#include "platform/file_writes.h"

#include "platform/file_errors.h"
#include "platform/windows/file_system.h"

#include <windows.h>

namespace platform {

namespace {

using windows::lastFileError;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE handleOf(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

// FILE_FLAG_OPEN_REPARSE_POINT: a link at the name is opened itself, and refused as no regular file,
// instead of writing to its target.
HANDLE openHandle(const std::filesystem::path& path, DWORD access, DWORD disposition)
{
    return CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

std::error_code checked(HANDLE file)
{
    if (windows::isRegularFile(file))
        return {};
    // On refusal the handle is closed here, so callers own a handle only when no error comes back.
    CloseHandle(file);
    return notRegularFile();
}

// Made when missing and emptied, once it is known to be a regular file.
std::error_code empty(const std::filesystem::path& path, HANDLE& file)
{
    // Truncation waits until checked() has confirmed a regular file, so nothing else is ever
    // emptied.
    file = openHandle(path, GENERIC_WRITE, OPEN_ALWAYS);
    if (file == INVALID_HANDLE_VALUE)
        return lastFileError();
    if (const std::error_code error = checked(file))
        return error;
    if (!SetEndOfFile(file)) {
        const std::error_code error = lastFileError();
        CloseHandle(file);
        return error;
    }
    return {};
}

std::error_code openFile(const std::filesystem::path& path, OpenFor mode, FileHandle& file)
{
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (mode == OpenFor::replace || mode == OpenFor::appendEmptied) {
        if (const std::error_code error = empty(path, handle))
            return error;
        if (mode == OpenFor::replace) {
            file = reinterpret_cast<FileHandle>(handle);
            return {};
        }
        // appendEmptied drops the handle that emptied the file and reopens it below with append
        // access.
        CloseHandle(handle);
    }
    // Append access alone: every write lands at the end of the file, whoever else writes to it.
    handle = mode == OpenFor::createNew ? openHandle(path, GENERIC_WRITE, CREATE_NEW)
                                        : openHandle(path, FILE_APPEND_DATA | SYNCHRONIZE, OPEN_ALWAYS);
    if (handle == INVALID_HANDLE_VALUE)
        return lastFileError();
    if (const std::error_code error = checked(handle))
        return error;
    file = reinterpret_cast<FileHandle>(handle);
    return {};
}

std::error_code writeFile(FileHandle file, std::string_view bytes, std::size_t& written)
{
    written = 0;
    while (written < bytes.size()) {
        const std::size_t left = bytes.size() - written;
        // WriteFile takes a DWORD count, so chunks of at most 1 GiB keep each call within range;
        // for example, 3 GiB goes in three calls.
        const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD done = 0;
        const BOOL ok = WriteFile(handleOf(file), bytes.data() + written, chunk, &done, nullptr);
        // Counted before the failure check, so written reports the bytes that landed even when an
        // error is returned.
        written += done;
        if (!ok)
            return lastFileError();
        // A call that succeeds but writes nothing would otherwise loop forever, so it becomes an
        // I/O error.
        if (done == 0)
            return std::make_error_code(std::errc::io_error);
    }
    return {};
}

std::error_code closeFile(FileHandle file) { return CloseHandle(handleOf(file)) ? std::error_code() : lastFileError(); }

} // namespace

FileWrites FileWrites::system() { return {openFile, writeFile, closeFile}; }

} // namespace platform
