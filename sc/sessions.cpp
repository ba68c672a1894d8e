/*
 * Keeps the plug-in's handle-to-session map inside the process-wide reader state and gives out
 * handles from 1 to 65535. A counter wider than a handle gives fresh numbers until it passes
 * 65535. After that, the lowest number missing from the map is used again, so handle 0 is never
 * given.
 */
#include "sc/sessions.h"

#include "sc/state.h"

#include <limits>
#include <stdexcept>
#include <unordered_map>

namespace sc {

namespace {

ReaderState& table() { return readerState(); }

constexpr std::uint32_t kLastHandle = std::numeric_limits<std::uint16_t>::max();

std::optional<std::uint16_t> asHandle(std::int32_t value)
{
    // Rejects values a handle cannot hold, such as -1 or 65536, so they cannot wrap onto a valid
    // key.
    if (value < 0 || static_cast<std::uint32_t>(value) > kLastHandle)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

} // namespace

const ReaderSession& sessionFor(std::int32_t handle)
{
    if (const auto key = asHandle(handle)) {
        const auto found = table().sessions.find(*key);
        if (found != table().sessions.end())
            return found->second;
    }
    throw std::out_of_range("invalid unordered_map<K, T> key");
}

// Handle 0 is never used, so at most 65535 sessions can be open at once.
bool handlesLeft() { return table().sessions.size() < kLastHandle; }

// Fresh handles first; once the counter has run out, the lowest handle that is not open.
std::optional<std::uint16_t> nextFreeHandle()
{
    ReaderState& state = table();
    if (state.nextHandle <= kLastHandle)
        return static_cast<std::uint16_t>(state.nextHandle++);
    for (std::uint32_t handle = 1; handle <= kLastHandle; ++handle) {
        if (!state.sessions.contains(static_cast<std::uint16_t>(handle)))
            return static_cast<std::uint16_t>(handle);
    }
    return std::nullopt;
}

std::optional<std::uint16_t> addSession(const ReaderSession& session)
{
    const auto handle = nextFreeHandle();
    if (handle)
        table().sessions.emplace(*handle, session);
    return handle;
}

std::optional<ReaderSession> removeSession(std::int32_t handle)
{
    const auto key = asHandle(handle);
    if (!key)
        return std::nullopt;
    const auto found = table().sessions.find(*key);
    if (found == table().sessions.end())
        return std::nullopt;
    // The session is copied before erase, because erasing invalidates found.
    const ReaderSession session = found->second;
    table().sessions.erase(found);
    return session;
}

} // namespace sc
