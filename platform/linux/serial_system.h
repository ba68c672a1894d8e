/*
 * A table of pointers to the POSIX calls a serial port makes, completing the
 * platform::SerialSystem declared for all systems, so a test can swap any one call for a failing
 * one.
 */
#pragma once
// The POSIX calls of the serial port (platform/serial_system.h).

#include "platform/serial_system.h"

#include <poll.h>
#include <sys/types.h>
#include <termios.h>

namespace platform {

struct SerialSystem {
    int (*open)(const char* path, int flags);
    int (*close)(int fd);
    int (*flock)(int fd, int operation);
    int (*ioctl)(int fd, unsigned long request, void* argument);
    int (*tcgetattr)(int fd, termios* settings);
    int (*tcsetattr)(int fd, int when, const termios* settings);
    int (*tcflush)(int fd, int queues);
    // The timeout is in milliseconds, as poll(2) takes it.
    int (*poll)(pollfd* fds, nfds_t count, int timeout);
    ssize_t (*read)(int fd, void* buffer, size_t size);
};

} // namespace platform
