/*
 * Checks writability through access() and reads files with a bounded read. That read opens without
 * blocking, checks on the open descriptor that it is a regular file, then reads into content until
 * limit plus one byte.
 */
#include "platform/file_access.h"

#include "platform/file_errors.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>

namespace platform {

// W_OK with X_OK, because creating an entry in a folder needs search permission as well as write.
bool folderIsWritable(const std::filesystem::path& folder) { return ::access(folder.c_str(), W_OK | X_OK) == 0; }

std::error_code readRegularFile(const std::filesystem::path& path, std::size_t limit, std::string& content)
{
    content.clear();
    int fd = -1;
    // O_NONBLOCK: opening a named pipe for reading would wait for a writer.
    do
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return {errno, std::generic_category()};
    std::error_code error;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0)
        error = {errno, std::generic_category()};
    else if (!S_ISREG(opened.st_mode))
        error = notRegularFile();
    // Piece by piece: the memory follows the file, not the limit.
    std::array<char, 65536> chunk;
    while (!error && content.size() <= limit) {
        // wanted never lets content pass limit + 1 bytes: with limit 10, at most 11 are read, and
        // the loop stops once content.size() is 11.
        const std::size_t wanted = std::min(chunk.size(), limit + 1 - content.size());
        const ssize_t done = ::read(fd, chunk.data(), wanted);
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            error = {errno, std::generic_category()};
        else if (done == 0)
            break;
        else
            content.append(chunk.data(), static_cast<std::size_t>(done));
    }
    ::close(fd);
    if (error)
        content.clear();
    return error;
}

} // namespace platform
