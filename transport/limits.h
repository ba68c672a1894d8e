#pragma once
// The bounds of every exchange with a peer. Each is far above what a real answer or chain needs, so that
// only a broken or hostile server meets it, and low enough that the host neither waits nor fills its
// memory and disk without end. README "Limits" lists them with their reasons. The process's values are in
// the transport state; tests shorten them there.

#include <cstddef>

namespace transport {

inline constexpr std::size_t kMiB = 1024 * 1024;

struct Limits {
    // An insurer's answer is a few kilobytes; the largest, an HRI history, about one megabyte.
    std::size_t answerBytes = 16 * kMiB;
    // The same text once a gzip body is inflated: what the host and the HRI conversion then hold.
    std::size_t inflatedBytes = 16 * kMiB;
    // An answer's headers are a few hundred bytes. Below libcurl's own bound of all of them (300 KiB), so
    // that the host meets this one; libcurl alone bounds one line (100 KiB).
    std::size_t headerBytes = 256 * 1024;
    // What the log and each dump file keep of one answer; the rest is left out with a note.
    std::size_t loggedBytes = 2 * kMiB;
    // The connection and TLS handshake with the insurer, whatever "Timeout" says.
    long connectSeconds = 30;
    // With "Timeout" 0 (no limit), a transfer that moves less than one byte a second for this long has
    // stalled and ends.
    long stallSeconds = 60;
    // A published CA chain is a few kilobytes, and the start-up waits for it.
    std::size_t downloadBytes = 1 * kMiB;
    long downloadConnectSeconds = 5;
    long downloadSeconds = 10;
};

} // namespace transport
