#pragma once
// The card holder's CPS code kept in memory: valid for four hours after entry, forgotten by every failure.

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

namespace crypto {

class CpsCode {
public:
    using Clock = std::function<std::int64_t()>; // 100 ns ticks of the system clock

    static constexpr std::int64_t kLifetimeTicks = 143'999'999'999; // four hours less one tick

    // The process-wide code.
    static CpsCode& instance();

    explicit CpsCode(Clock clock);
    ~CpsCode();
    CpsCode(const CpsCode&) = delete;
    CpsCode& operator=(const CpsCode&) = delete;

    // Keeps four characters (overwriting the previous ones) and marks them entered now, not yet verified.
    void keep(std::string_view fourCharacters);
    // The digits stay but no longer count as valid.
    void forget();

    bool present() const;
    bool expired() const;
    bool valid() const { return present() && !expired() && enteredAt_ != 0; }
    bool verified() const { return verified_; }
    void markVerified() { verified_ = true; }
    std::int64_t enteredAt() const { return enteredAt_; }
    std::string_view digits() const { return {digits_.data(), digits_.size()}; }

    std::int64_t now() const { return clock_(); }
    void setClock(Clock clock) { clock_ = std::move(clock); }

private:
    void wipe();

    Clock clock_;
    std::array<char, 4> digits_{};
    std::int64_t enteredAt_ = 0;
    bool verified_ = false;
};

} // namespace crypto
