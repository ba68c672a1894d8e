#pragma once
// What goes wrong with a file, told the same way on every system: the errors of the file calls are
// std::errc values where the standard has one, and the plug-in describes them in French.

#include <string>
#include <system_error>

namespace platform {

// The path names something other than a regular file: a link, a named pipe, a socket, a device, a folder.
std::error_code notRegularFile();

// "disque plein", "accès refusé", ...: the cause of a failed file call, in French.
std::string describeFileError(std::error_code error);

} // namespace platform
