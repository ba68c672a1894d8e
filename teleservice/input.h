#pragma once
// Reading the host's input JSON. Two conversions, as each request element says: a JSON text only (the
// library's C-string accessor, whose type error fails the command on a number), or any scalar in the
// library's text form. Required keys fail with the wrappers' missing-value exception.

#include "utils/json/json.h"

#include <optional>
#include <string>
#include <string_view>

namespace teleservice::input {

using utils::json::ConstJsonRef;

// A JSON text; jsoncpp's type error for any other value.
std::string stringOf(const ConstJsonRef& value);
// jsoncpp's text form of a scalar: texts as they are, numbers and booleans written out.
std::string textOf(const ConstJsonRef& value);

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
