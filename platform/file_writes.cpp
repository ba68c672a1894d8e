/*
 * Writes the pieces through the injected FileWrites table and deletes the file when a write or the
 * close failed.
 */
#include "platform/file_writes.h"

namespace platform {

std::error_code writeWholeFile(const FileWrites& calls, const std::filesystem::path& path, OpenFor mode,
                               std::initializer_list<std::string_view> pieces)
{
    FileHandle file = kNoFile;
    if (const std::error_code error = calls.open(path, mode, file))
        return error;
    std::error_code writeError;
    for (const std::string_view piece : pieces) {
        std::size_t written = 0;
        if ((writeError = calls.write(file, piece, written)))
            break;
    }
    const std::error_code closeError = calls.close(file);
    // The close always runs, so the handle is released; a write error takes precedence over the
    // close error, and the removal's own failure is ignored.
    const std::error_code error = writeError ? writeError : closeError;
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    return error;
}

} // namespace platform
