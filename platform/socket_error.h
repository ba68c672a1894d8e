#pragma once
// What the system's error of a failed socket (libcurl's CURLINFO_OS_ERRNO: errno, or WSAGetLastError() on
// Windows) says happened, in terms a practice can act on.

namespace platform {

enum class SocketError { none, refused, reset, unreachable, timedOut, other };

SocketError socketErrorKind(long systemError);

} // namespace platform
