#pragma once
// The CPS code and its copies are wiped from memory as soon as they are no longer needed, through
// OpenSSL's cleanse, which the compiler cannot drop as a store to dead memory.

#include <cstddef>
#include <string>

namespace utils {

void wipe(void* data, std::size_t size);
void wipe(std::string& text);

// Wipes a text when the scope ends, whichever way it ends.
class WipeOnExit {
public:
    explicit WipeOnExit(std::string& text) : text_(text) {}
    ~WipeOnExit() { wipe(text_); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    std::string& text_;
};

// How a secret shows where it must not: stars, whatever its length, so that not even that leaks.
inline constexpr const char* kMaskedSecret = "********";

// A URL with the user and password of its authority (scheme://user:password@host...) as stars; other
// texts unchanged. For the log of addresses a host or the environment gave, which may carry them.
std::string maskedUrlCredentials(const std::string& url);

} // namespace utils
