#pragma once
// The card holder's CPS code kept in memory: valid for four hours after entry, forgotten by every failure.
// Its digits are wiped from memory when the code is forgotten or replaced; the record still knows that a
// code was stored, so that the user is told the code expired rather than that none was ever entered.

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

namespace crypto {

class CpsCode {
public:
    using Clock = std::function<std::int64_t()>; // 100 ns ticks of the system clock
    // A login on a session of its own that throws when the card refuses the code.
    using TrialLogin = std::function<void(const CpsCode&)>;
    // Re-creates the process-wide card session logged in with the code.
    using Reestablish = std::function<void(CpsCode&)>;

    static constexpr std::int64_t kLifetimeTicks = 143'999'999'999; // four hours less one tick
    static constexpr std::int32_t kGuardCode = -49374;

    // The process-wide code.
    static CpsCode& instance();

    explicit CpsCode(Clock clock);
    ~CpsCode();
    CpsCode(const CpsCode&) = delete;
    CpsCode& operator=(const CpsCode&) = delete;

    // Four digits are kept, the empty text forgets the code, anything else is refused (crypto::Exception).
    void store(std::string_view text);
    // Makes sure the card accepts the code, by a trial login once per entry. Any failure forgets the code.
    void verify(const TrialLogin& trialLogin);
    // The guard of the signing commands: throws PluginException without a valid code; a code entered since
    // the last use re-creates the card session with it.
    void requireCode(const Reestablish& reestablish);

    // Keeps four characters (wiping the previous ones) and marks them entered now, not yet verified.
    void keep(std::string_view fourCharacters);
    // Wipes the digits; the code no longer counts as valid.
    void forget();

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
