/*
 * Out-of-line helpers for the JSON handles: member lookup by a key that need not end in NUL,
 * lookup two levels down, the exception for a missing path, and checked array access.
 */
#include "utils/json/json.h"

#include <stdexcept>

namespace utils::json::detail {

const Json::Value* member(const Json::Value& value, std::string_view key)
{
    // The begin and end pointers let the key be any string_view, including one that holds NUL
    // bytes or is not terminated.
    return value.find(key.data(), key.data() + key.size());
}

const Json::Value* member(const Json::Value& value, std::string_view key1, std::string_view key2)
{
    const Json::Value* outer = member(value, key1);
    // A missing outer member ends the lookup before the inner key is tried.
    return outer ? member(*outer, key2) : nullptr;
}

void throwMissing(const Json::Value& where, std::initializer_list<std::string_view> keys)
{
    // Each key is followed by a dot: keys "a" and "b" give "json at_unwrap: no value at a.b.".
    std::string message = "json at_unwrap: no value at ";
    for (std::string_view key : keys) {
        message += key;
        message += '.';
    }
    throw Exception(std::move(message), &where);
}

const Json::Value& element(const Json::Value& value, Json::ArrayIndex index)
{
    if (!value.isArray())
        throw std::runtime_error("json value not an array");
    // Both failures throw std::runtime_error rather than Exception, so they carry no place.
    if (index >= value.size())
        throw std::runtime_error("json array index out of bound");
    return value[index];
}

} // namespace utils::json::detail
