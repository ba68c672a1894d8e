#pragma once
// The card holder's CPS code kept in memory: valid for four hours after entry, forgotten by failures (the
// card owner decides which, crypto/card_access.h). Its digits are wiped from memory when the code is
// forgotten or replaced; the record still knows that a code was stored, so that the user is told the code
// expired rather than that none was ever entered. The card itself judges it through the card owner.

#include "core/plugin_exception.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

namespace crypto {

class CpsCode {
public:
    using Clock = std::function<std::int64_t()>; // 100 ns ticks of the system clock

    static constexpr std::int64_t kLifetimeTicks = 143'999'999'999; // four hours less one tick
    static constexpr std::int32_t kGuardCode = -49374;

    explicit CpsCode(Clock clock);
    ~CpsCode();
    CpsCode(const CpsCode&) = delete;
    CpsCode& operator=(const CpsCode&) = delete;

    // Four digits are kept, the empty text forgets the code, anything else is refused (crypto::Exception).
    void store(std::string_view text);
    // The guard of the signing commands: throws its PluginException unless the code is valid.
    void requireValid() const;
    // The guard's failure for a code that cannot be used: never stored, or expired or forgotten.
    PluginException guardFailure() const;
    // Before the card judges the code: throws crypto::Exception when there are no digits or they expired.
    void requireFresh() const;

    // Keeps four characters (wiping the previous ones) and marks them entered now, not yet verified.
    void keep(std::string_view fourCharacters);
    // Wipes the digits; the code no longer counts as valid.
    void forget();
    // The card accepted the code in a trial login.
    void markVerified() { verified_ = true; }
    // The process-wide session was re-created with the code entered at `entry`; 0: it must be again.
    void markUsed(std::int64_t entry) { lastUsedEntry_ = entry; }

    // A code was stored at some time (forgetting does not undo that).
    bool present() const { return stored_; }
    bool expired() const;
    bool valid() const { return present() && enteredAt_ != 0 && !expired(); }
    bool verified() const { return verified_; }
    std::int64_t enteredAt() const { return enteredAt_; }
    // Entry time of the code the process-wide session was last re-created with (0: none).
    std::int64_t lastUsedEntry() const { return lastUsedEntry_; }
    // The four digits, or the empty text once forgotten (or never stored).
    std::string_view digits() const;

    std::int64_t now() const { return clock_(); }
    void setClock(Clock clock) { clock_ = std::move(clock); }

private:
    void wipe();

    Clock clock_;
    std::array<char, 4> digits_{};
    std::int64_t enteredAt_ = 0;
    std::int64_t lastUsedEntry_ = 0;
    bool verified_ = false;
    bool stored_ = false;
};

} // namespace crypto
