#pragma once
// The system calls of the serial port, in one table a test can change to make one of them fail.

#include <poll.h>
#include <sys/types.h>
#include <termios.h>

namespace platform::posix {

struct SerialSystem {
    int (*open)(const char* path, int flags);
    int (*close)(int fd);
    int (*flock)(int fd, int operation);
    int (*ioctl)(int fd, unsigned long request, void* argument);
    int (*tcgetattr)(int fd, termios* settings);
    int (*tcsetattr)(int fd, int when, const termios* settings);
    int (*tcflush)(int fd, int queues);
    int (*poll)(pollfd* fds, nfds_t count, int timeout);
    ssize_t (*read)(int fd, void* buffer, size_t size);
};

// The table every port uses; the system's calls until a test changes them.
SerialSystem& serialSystem();
SerialSystem systemSerialCalls();

} // namespace platform::posix
