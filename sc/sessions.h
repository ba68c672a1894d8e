#pragma once
// Open reader sessions under the plug-in's own handles. Handles count up from 1; once all 65535 were given
// out, the lowest handle that is not open is given again. An open handle is never given twice.

#include "sc/records.h"

#include <cstdint>
#include <optional>

namespace sc {

struct ReaderSession {
    std::uint16_t apiSession = 0; // the reader library's session number
    CardKind kind = CardKind::Cps;
};

// The session open under `handle`. Throws std::out_of_range "invalid unordered_map<K, T> key" when there
// is none.
const ReaderSession& sessionFor(std::int32_t handle);

// Whether another session can still get a handle of its own.
bool handlesLeft();
// Stores the session under the next handle and answers that handle; none while every handle is open.
std::optional<std::uint16_t> addSession(const ReaderSession& session);
// Forgets the session of `handle` and answers it; none when the handle is unknown.
std::optional<ReaderSession> removeSession(std::int32_t handle);

} // namespace sc
