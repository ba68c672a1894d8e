#include "platform/file_access.h"

#include <io.h>

namespace platform {

// The read-only attribute; the folder's access rights are checked when the plug-in opens its log.
bool folderIsWritable(const std::filesystem::path& folder) { return ::_waccess(folder.c_str(), 2) == 0; }

} // namespace platform
