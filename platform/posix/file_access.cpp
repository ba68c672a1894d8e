/*
 * access checks write and search rights for the real user and group.
 */
#include "platform/file_access.h"

#include <unistd.h>

namespace platform {

bool folderIsWritable(const std::filesystem::path& folder) { return ::access(folder.c_str(), W_OK | X_OK) == 0; }

} // namespace platform
