#pragma once
// JSON answers assembled by hand, members in the order given and no white space. Text values only get
// a backslash before each double quote; integers keep the signedness and width of their field.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

class HandJson {
public:
    HandJson& text(std::string_view key, std::string_view value);
    template <std::integral T>
    HandJson& integer(std::string_view key, T value)
    {
        return raw(key, fmt::format("{}", value));
    }
    // A value already written as JSON (object, array).
    HandJson& raw(std::string_view key, std::string_view json);
    std::string str() const { return body_ + "}"; }

private:
    void openMember(std::string_view key);
    std::string body_ = "{";
};

namespace answers {

std::string ok();
std::string okResult(std::string_view resultJson);
std::string okResult(std::uint16_t result);
std::string warn(std::uint16_t returnCode, std::uint16_t errorCode, std::string_view resultJson);
std::string error(std::uint16_t returnCode, std::uint16_t errorCode);
std::string cpsControlError(std::uint16_t returnCode, std::uint16_t errorCode, std::int32_t presentPinCode);

// "err:" followed by {"message":...[,"code":...]}, the message with its backslashes doubled first.
std::string errorText(std::string_view message, std::optional<std::int32_t> code = std::nullopt);

} // namespace answers
