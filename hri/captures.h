#pragma once
// What one scope of the answer recorded (the document, a "ns3:Completude", a "ns3:ContexteMA", one child of
// a context): per slot, whether its element or attribute was there, and its text (empty without one).

#include "hri/text.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace hri {

inline constexpr std::uint8_t kNoSlot = 0xFF;

class Captures {
public:
    static constexpr std::size_t kSlots = 48;

    // Forgets what was recorded; only the marks are cleared.
    void reset() { present_ = 0; }
    bool has(std::uint8_t slot) const { return (present_ >> slot) & 1U; }
    // The slot's text; empty when it is not there.
    Text text(std::uint8_t slot) const { return has(slot) ? texts_[slot] : Text{}; }
    void set(std::uint8_t slot, Text text)
    {
        present_ |= std::uint64_t{1} << slot;
        texts_[slot] = text;
    }
    std::uint64_t marks() const { return present_; }

private:
    std::uint64_t present_ = 0;
    std::array<Text, kSlots> texts_{};
};

// The slots of a scope's own enumeration, used as indices.
template <typename Slot>
constexpr std::uint8_t slot(Slot s)
{
    return static_cast<std::uint8_t>(s);
}

} // namespace hri
