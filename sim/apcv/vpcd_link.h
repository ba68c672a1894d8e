#pragma once
// One connection to the vpcd reader driver, as the card end sees it: TCP, each frame a two-byte
// big-endian length followed by that many bytes.

#include "sim/apcv/scenario.h"

#include <chrono>
#include <optional>
#include <string>

namespace sim::apcv {

class VpcdLink {
public:
    // Connects, trying again while nothing listens yet, for at most `patience`; none when it never did.
    static std::optional<VpcdLink> connect(const std::string& host, unsigned port, std::chrono::milliseconds patience);

    VpcdLink(VpcdLink&& other) noexcept;
    VpcdLink& operator=(VpcdLink&& other) noexcept;
    VpcdLink(const VpcdLink&) = delete;
    VpcdLink& operator=(const VpcdLink&) = delete;
    ~VpcdLink();

    // The next frame; none once the reader closed the connection.
    std::optional<Bytes> receive();
    // False when the reader is gone.
    bool send(const Bytes& frame);
    // The card leaves the reader.
    void close();

private:
    explicit VpcdLink(int socket) : socket_(socket) {}
    bool receiveExactly(std::uint8_t* buffer, std::size_t size);

    int socket_ = -1;
};

} // namespace sim::apcv
