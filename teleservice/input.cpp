#include "teleservice/input.h"

#include <stdexcept>

namespace teleservice::input {

namespace {

template <typename Convert>
std::optional<std::string> converted(const std::optional<ConstJsonRef>& found, Convert convert)
{
    if (!found)
        return std::nullopt;
    return convert(*found);
}

} // namespace

std::string stringOf(const ConstJsonRef& value) { return value.get()->asCString(); }

std::string textOf(const ConstJsonRef& value) { return value.asString(); }

std::string requiredString(const ConstJsonRef& object, std::string_view key) { return stringOf(object.at_unwrap(key)); }

std::string requiredString(const ConstJsonRef& object, std::string_view key1, std::string_view key2)
{
    return stringOf(object.at_unwrap(key1, key2));
}

std::optional<std::string> optionalString(const ConstJsonRef& object, std::string_view key)
{
    return converted(object.find(key), stringOf);
}

std::optional<std::string> optionalString(const ConstJsonRef& object, std::string_view key1, std::string_view key2)
{
    return converted(object.find(key1, key2), stringOf);
}

std::string requiredText(const ConstJsonRef& object, std::string_view key) { return textOf(object.at_unwrap(key)); }

std::string requiredText(const ConstJsonRef& object, std::string_view key1, std::string_view key2)
{
    return textOf(object.at_unwrap(key1, key2));
}

std::optional<std::string> optionalText(const ConstJsonRef& object, std::string_view key)
{
    return converted(object.find(key), textOf);
}

std::optional<std::string> optionalText(const ConstJsonRef& object, std::string_view key1, std::string_view key2)
{
    return converted(object.find(key1, key2), textOf);
}

std::optional<std::string> nonEmptyString(const ConstJsonRef& object, std::string_view key)
{
    auto value = optionalString(object, key);
    if (value && value->empty())
        return std::nullopt;
    return value;
}

bool has(const ConstJsonRef& object, std::string_view key) { return object.find(key).has_value(); }

bool has(const ConstJsonRef& object, std::string_view key1, std::string_view key2)
{
    return object.find(key1, key2).has_value();
}

unsigned arraySize(const ConstJsonRef& value)
{
    if (!value.get()->isArray())
        throw std::runtime_error("json value not an array");
    return value.get()->size();
}

} // namespace teleservice::input
