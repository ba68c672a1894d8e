#include "platform/file_writes.h"

#include "platform/file_errors.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

// O_NOFOLLOW: a link at the name is refused, never written through (its target could be any file of the
// user's). O_NONBLOCK: a named pipe without a reader is refused at once instead of holding the host.
int flagsFor(OpenFor mode)
{
    const int common = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
    switch (mode) {
    case OpenFor::append:
    case OpenFor::appendEmptied:
        return common | O_APPEND | O_CREAT;
    case OpenFor::replace:
        return common | O_CREAT;
    case OpenFor::createNew:
        return common | O_CREAT | O_EXCL;
    }
    return common;
}

// What open answers for a link (ELOOP), a pipe without reader or a socket (ENXIO), a folder (EISDIR).
std::error_code openError()
{
    if (errno == ELOOP || errno == ENXIO || errno == EISDIR)
        return notRegularFile();
    return lastError();
}

std::error_code openFile(const std::filesystem::path& path, OpenFor mode, FileHandle& file)
{
    int fd = -1;
    do
        fd = ::open(path.c_str(), flagsFor(mode), 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return openError();
    struct stat opened {};
    std::error_code error;
    if (::fstat(fd, &opened) != 0)
        error = lastError();
    else if (!S_ISREG(opened.st_mode))
        error = notRegularFile();
    // Emptied only once it is known to be a regular file.
    else if ((mode == OpenFor::appendEmptied || mode == OpenFor::replace) && ::ftruncate(fd, 0) != 0)
        error = lastError();
    if (error) {
        ::close(fd);
        return error;
    }
    file = fd;
    return {};
}

std::error_code writeFile(FileHandle file, std::string_view bytes, std::size_t& written)
{
    written = 0;
    while (written < bytes.size()) {
        const ssize_t done = ::write(static_cast<int>(file), bytes.data() + written, bytes.size() - written);
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return lastError();
        if (done == 0)
            return std::make_error_code(std::errc::io_error);
        written += static_cast<std::size_t>(done);
    }
    return {};
}

std::error_code closeFile(FileHandle file)
{
    // Not retried after EINTR: the descriptor is released whatever close answers.
    return ::close(static_cast<int>(file)) == 0 || errno == EINTR ? std::error_code() : lastError();
}

} // namespace

FileWrites FileWrites::system() { return {openFile, writeFile, closeFile}; }

} // namespace platform
