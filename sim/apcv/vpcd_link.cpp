/*
 * Carries the card side of the vpcd TCP connection. connect parses a numeric IPv4 host and retries
 * every 20 ms until the patience runs out. receive reads a two-byte big-endian length and then
 * exactly that many bytes. send prefixes the length and loops until every byte is written. The
 * link owns one socket descriptor: moves hand it over and leave -1 behind, and close() or the
 * destructor releases it once.
 */
#include "sim/apcv/vpcd_link.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace sim::apcv {

namespace {

// Pause between connection attempts while nothing listens yet.
constexpr std::chrono::milliseconds kRetryPause{20};

// Opens a new socket for each attempt and closes it when connect fails, returning -1 on either
// failure.
int connectOnce(const sockaddr_in& address)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

std::optional<VpcdLink> VpcdLink::connect(const std::string& host, unsigned port, std::chrono::milliseconds patience)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    // Only numeric IPv4 text is accepted: a name such as "localhost" gives none without any
    // attempt.
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1)
        return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        const int fd = connectOnce(address);
        if (fd >= 0)
            return VpcdLink(fd);
        // The deadline is checked after an attempt, so even zero patience tries once.
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(kRetryPause);
    }
}

VpcdLink::VpcdLink(VpcdLink&& other) noexcept : socket_(other.socket_) { other.socket_ = -1; }

VpcdLink& VpcdLink::operator=(VpcdLink&& other) noexcept
{
    // Without this guard a self-move would close the very socket being kept.
    if (this != &other) {
        close();
        socket_ = other.socket_;
        other.socket_ = -1;
    }
    return *this;
}

VpcdLink::~VpcdLink() { close(); }

void VpcdLink::close()
{
    if (socket_ >= 0) {
        ::close(socket_);
        socket_ = -1;
    }
}

bool VpcdLink::receiveExactly(std::uint8_t* buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = recv(socket_, buffer + done, size - done, 0);
        // Zero means the peer closed and a negative value means an error; either one abandons the
        // frame.
        if (got <= 0)
            return false;
        // vpcd writes a frame's length and its bytes apart: a delayed acknowledgement would hold the
        // bytes back some 40 ms per command.
        const int quick = 1;
        setsockopt(socket_, IPPROTO_TCP, TCP_QUICKACK, &quick, sizeof quick);
        done += static_cast<std::size_t>(got);
    }
    return true;
}

std::optional<Bytes> VpcdLink::receive()
{
    std::uint8_t header[2];
    if (socket_ < 0 || !receiveExactly(header, sizeof header))
        return std::nullopt;
    // The header 00 05 asks for 5 bytes. A zero length gives an empty frame, for which
    // receiveExactly returns true at once.
    Bytes frame(static_cast<std::size_t>(header[0]) << 8 | header[1]);
    if (!receiveExactly(frame.data(), frame.size()))
        return std::nullopt;
    return frame;
}

bool VpcdLink::send(const Bytes& frame)
{
    // The length must fit the two-byte header.
    if (socket_ < 0 || frame.size() > 0xFFFF)
        return false;
    Bytes message{static_cast<std::uint8_t>(frame.size() >> 8), static_cast<std::uint8_t>(frame.size() & 0xFF)};
    message.insert(message.end(), frame.begin(), frame.end());
    std::size_t done = 0;
    while (done < message.size()) {
        // With MSG_NOSIGNAL, writing to a vanished reader returns an error here instead of raising
        // SIGPIPE.
        const ssize_t sent = ::send(socket_, message.data() + done, message.size() - done, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        done += static_cast<std::size_t>(sent);
    }
    return true;
}

} // namespace sim::apcv
