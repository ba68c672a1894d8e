/*
 * Sorts a Linux errno value into the portable SocketError kinds; 0 is no error, and any code not
 * listed here counts as other.
 */
#include "platform/socket_error.h"

#include <cerrno>

namespace platform {

SocketError socketErrorKind(long systemError)
{
    switch (systemError) {
    case 0:
        return SocketError::none;
    case ECONNREFUSED:
        return SocketError::refused;
    case ECONNRESET:
    // All three mean the connection broke.
    case ECONNABORTED:
    case EPIPE:
        return SocketError::reset;
    case ENETUNREACH:
    case EHOSTUNREACH:
        return SocketError::unreachable;
    case ETIMEDOUT:
        return SocketError::timedOut;
    default:
        return SocketError::other;
    }
}

} // namespace platform
