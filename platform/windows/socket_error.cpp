/*
 * Sorts a Winsock error number into a few kinds: 0 is none, refused, reset or aborted, network or
 * host unreachable, and timed out; every other number is other.
 */
#include "platform/socket_error.h"

#include <winsock2.h>

namespace platform {

SocketError socketErrorKind(long systemError)
{
    switch (systemError) {
    case 0:
        return SocketError::none;
    case WSAECONNREFUSED:
        return SocketError::refused;
    case WSAECONNRESET:
    case WSAECONNABORTED:
        return SocketError::reset;
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
        return SocketError::unreachable;
    case WSAETIMEDOUT:
        return SocketError::timedOut;
    default:
        return SocketError::other;
    }
}

} // namespace platform
