#pragma once
// Reading the host's input JSON. Two conversions, as each request element says: a JSON text only, or
// any scalar in the library's text form. Required keys fail with the wrappers' missing-value exception;
// a value the request cannot carry fails with InvalidValue.

#include "utils/json/json.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace teleservice::input {

using utils::json::ConstJsonRef;

// A value the request cannot carry: of a type the element cannot take, a text with a character XML 1.0
// forbids (a NUL would cut it short, a control character makes the request unreadable), or a member
// looked up in a value that holds none. what() names the member by the keys of its lookup.
class InvalidValue : public std::runtime_error {
public:
    InvalidValue(const Json::Value* value, std::string_view member, std::string fault);
    // The value itself, inside the input (not owned).
    const Json::Value* value() const noexcept { return value_; }
    // The message, naming the member `member`.
    std::string messageFor(std::string_view member) const;

private:
    const Json::Value* value_;
    std::string fault_;
};

// Where `value` is inside `root`: keys joined by "/", array positions in brackets
// ("Beneficiaire/ArretDeTravail/Maladie[1]/Classe"); none when it is not inside.
std::optional<std::string> memberPath(const Json::Value& root, const Json::Value* value);

// A JSON text, named `member` in a failure.
std::string stringOf(const ConstJsonRef& value, std::string_view member);
// jsoncpp's text form of a scalar: texts as they are, numbers and booleans written out (null is empty).
std::string textOf(const ConstJsonRef& value, std::string_view member);

std::string requiredString(const ConstJsonRef& object, std::string_view key);
std::string requiredString(const ConstJsonRef& object, std::string_view key1, std::string_view key2);
std::optional<std::string> optionalString(const ConstJsonRef& object, std::string_view key);
std::optional<std::string> optionalString(const ConstJsonRef& object, std::string_view key1, std::string_view key2);

std::string requiredText(const ConstJsonRef& object, std::string_view key);
std::string requiredText(const ConstJsonRef& object, std::string_view key1, std::string_view key2);
std::optional<std::string> optionalText(const ConstJsonRef& object, std::string_view key);
std::optional<std::string> optionalText(const ConstJsonRef& object, std::string_view key1, std::string_view key2);

// A JSON text that is present and not empty.
std::optional<std::string> nonEmptyString(const ConstJsonRef& object, std::string_view key);

bool has(const ConstJsonRef& object, std::string_view key);
bool has(const ConstJsonRef& object, std::string_view key1, std::string_view key2);

// The number of elements of a JSON array; std::runtime_error "json value not an array" for another value.
unsigned arraySize(const ConstJsonRef& value);

} // namespace teleservice::input
