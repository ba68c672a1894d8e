#pragma once
// The two vocabularies of JSON answers, and the "err:" text of the exception frame.
//
// Which form a command uses: a command answering a reader-library record (16 to 24) writes it by hand
// (HandJson, answers::), members in the order given; every other JSON command builds a Json::Value with
// answers::json and hands it to host::answerJson, which writes the members sorted by key.
//
// Hand-built: no white space; text values escaped as JSON requires (quote, backslash, control
// characters), anything else as it is; integers keep the signedness and width of their field.

#include <json/value.h>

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

// "err:" followed by {"message":...[,"code":...]}: the message with its backslashes doubled, then a
// backslash before each quote; nothing else is escaped (the text is not JSON).
std::string errorText(std::string_view message, std::optional<std::int32_t> code = std::nullopt);

} // namespace answers

class PluginException;

// Answers written by the JSON library: "status" is "ok", "warn" or "error", the payload under "result".
namespace answers::json {

// {"status": status}
Json::Value status(std::string_view status);
// {"status":"ok","result": result}
Json::Value ok(Json::Value result);
// {"status":"error","error": message}, "Unknown exception" standing in for an empty message.
Json::Value error(std::string_view message);
// {"status":"error","error":{"what": message,"code": code}}, for a PluginException a command caught itself.
Json::Value error(const PluginException& e);

} // namespace answers::json
