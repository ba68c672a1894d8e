#pragma once
#include <cstdint>
#include <exception>
#include <string>

// The plug-in's own failure: a French message shown to the user and a code.
class PluginException : public std::exception {
public:
    PluginException(std::string message, std::int32_t code) : code_(code), message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    std::int32_t code() const noexcept { return code_; }
    const std::string& message() const noexcept { return message_; }

private:
    std::int32_t code_;
    std::string message_;
};
