#pragma once
#include <cstdint>
#include <exception>
#include <string>

namespace crypto {

// Failure of the card's cryptographic layer: a message and a PKCS#11 return value or the layer's own code.
class Exception : public std::exception {
public:
    Exception(std::string message, std::int32_t code) : code_(code), message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    std::int32_t code() const noexcept { return code_; }
    const std::string& message() const noexcept { return message_; }

    // The three ERROR lines the command frame writes for it.
    void log() const;

private:
    std::int32_t code_;
    std::string message_;
};

} // namespace crypto
