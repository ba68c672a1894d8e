#pragma once
#include <filesystem>

namespace platform {

// Whether the user may create files in the folder, asked of the system without writing anything.
bool folderIsWritable(const std::filesystem::path& folder);

} // namespace platform
