/*
 * Reads members of the request's JSON for the request bodies. find and require walk one or two
 * keys, and the string and text readers check the value's type and that its text is XML-legal,
 * well-formed UTF-8. Failures throw InvalidValue, which keeps a pointer to the offending value so
 * that memberPath can later locate it in the document. Absent optional members come back as
 * nullopt. Where members are looked up, any value that is neither null nor an object is refused.
 */
#include "teleservice/input.h"

#include "utils/encoding.h"
#include "xml/characters.h"

#include <fmt/format.h>

#include <stdexcept>

namespace teleservice::input {

namespace {

// Names a two-level member as "key1/key2" in messages.
std::string joined(std::string_view key1, std::string_view key2) { return fmt::format("{}/{}", key1, key2); }

// A text the request can carry: nothing XML forbids, nothing badly encoded.
std::string checkedText(std::string text, const ConstJsonRef& value, std::string_view member)
{
    // The forbidden character is checked before the encoding and reported as at least four hex
    // digits, for example U+0001.
    if (const auto forbidden = xml::firstNonXmlCharacter(text))
        throw InvalidValue(value.get(), member,
                           fmt::format("caractère U+{:04X} interdit en XML", static_cast<std::uint32_t>(*forbidden)));
    if (!utils::isValidUtf8(text))
        throw InvalidValue(value.get(), member, "texte mal codé");
    return text;
}

// Members are looked up in objects only; jsoncpp's own error would not say where.
void checkHoldsMembers(const ConstJsonRef& value, std::string_view member)
{
    // Null passes this check, so only values that hold something other than members are refused.
    if (!value.get()->isNull() && !value.get()->isObject())
        throw InvalidValue(value.get(), member, "un objet est attendu");
}

std::optional<ConstJsonRef> find(const ConstJsonRef& object, std::string_view key)
{
    // The top-level object has no member name of its own, so the empty name is reported.
    checkHoldsMembers(object, "");
    return object.find(key);
}

std::optional<ConstJsonRef> find(const ConstJsonRef& object, std::string_view key1, std::string_view key2)
{
    const auto first = find(object, key1);
    if (!first)
        return std::nullopt;
    // The inner value is checked under key1's name, so the message names the member that is not an
    // object.
    checkHoldsMembers(*first, key1);
    return first->find(key2);
}

ConstJsonRef require(const ConstJsonRef& object, std::string_view key)
{
    if (const auto found = find(object, key))
        return *found;
    return object.at_unwrap(key); // the wrappers' missing-value exception
}

ConstJsonRef require(const ConstJsonRef& object, std::string_view key1, std::string_view key2)
{
    if (const auto found = find(object, key1, key2))
        return *found;
    return object.at_unwrap(key1, key2);
}

template <typename Convert>
std::optional<std::string> converted(const std::optional<ConstJsonRef>& found, std::string_view member, Convert convert)
{
    if (!found)
        return std::nullopt;
    return convert(*found, member);
}

// Depth-first search by address for value under at, building the path on the way. A member name is
// preceded by '/' except at the start, and an index adds "[i]" with no '/'. For example, in
// {"A":{"B":[x,y]}}, y gives "A/B[1]".
bool appendPath(const Json::Value& at, const Json::Value* value, std::string& path)
{
    // This compares identity, not equality, so an equal value elsewhere in the tree does not
    // match.
    if (&at == value)
        return true;
    const std::size_t length = path.size();
    if (at.isObject()) {
        for (auto member = at.begin(); member != at.end(); ++member) {
            if (!path.empty())
                path += '/';
            path += member.name();
            if (appendPath(*member, value, path))
                return true;
            // Undoes this member's part of the path before trying the next sibling.
            path.resize(length);
        }
    } else if (at.isArray()) {
        for (Json::ArrayIndex i = 0; i < at.size(); ++i) {
            path += fmt::format("[{}]", i);
            if (appendPath(at[i], value, path))
                return true;
            path.resize(length);
        }
    }
    return false;
}

} // namespace

// what() carries the member name given at the throw. fault_ is kept so that messageFor can rebuild
// the message under another name.
InvalidValue::InvalidValue(const Json::Value* value, std::string_view member, std::string fault)
    : std::runtime_error(fmt::format("Valeur invalide pour \"{}\" : {}.", member, fault)), value_(value),
      fault_(std::move(fault))
{
}

std::string InvalidValue::messageFor(std::string_view member) const
{
    return fmt::format("Valeur invalide pour \"{}\" : {}.", member, fault_);
}

std::optional<std::string> memberPath(const Json::Value& root, const Json::Value* value)
{
    std::string path;
    // Returns nullopt when value is not inside root.
    if (!appendPath(root, value, path))
        return std::nullopt;
    return path;
}

std::string stringOf(const ConstJsonRef& value, std::string_view member)
{
    // This reader is strict: numbers, booleans and null are refused, unlike textOf.
    if (!value.get()->isString())
        throw InvalidValue(value.get(), member, "un texte est attendu");
    return checkedText(value.get()->asString(), value, member);
}

std::string textOf(const ConstJsonRef& value, std::string_view member)
{
    // Any scalar is accepted, numbers included, and turned into text by the wrapper's asString
    // before the same checks.
    if (value.get()->isArray() || value.get()->isObject())
        throw InvalidValue(value.get(), member, "un texte ou un nombre est attendu");
    return checkedText(value.asString(), value, member);
}

std::string requiredString(const ConstJsonRef& object, std::string_view key)
{
    return stringOf(require(object, key), key);
}

std::string requiredString(const ConstJsonRef& object, std::string_view key1, std::string_view key2)
{
    return stringOf(require(object, key1, key2), joined(key1, key2));
}

std::optional<std::string> optionalString(const ConstJsonRef& object, std::string_view key)
{
    return converted(find(object, key), key, stringOf);
}

std::optional<std::string> optionalString(const ConstJsonRef& object, std::string_view key1, std::string_view key2)
{
    return converted(find(object, key1, key2), joined(key1, key2), stringOf);
}

std::string requiredText(const ConstJsonRef& object, std::string_view key) { return textOf(require(object, key), key); }

std::string requiredText(const ConstJsonRef& object, std::string_view key1, std::string_view key2)
{
    return textOf(require(object, key1, key2), joined(key1, key2));
}

std::optional<std::string> optionalText(const ConstJsonRef& object, std::string_view key)
{
    return converted(find(object, key), key, textOf);
}

std::optional<std::string> optionalText(const ConstJsonRef& object, std::string_view key1, std::string_view key2)
{
    return converted(find(object, key1, key2), joined(key1, key2), textOf);
}

std::optional<std::string> nonEmptyString(const ConstJsonRef& object, std::string_view key)
{
    // An empty string reads as absent. A value that is not a string still throws in
    // optionalString.
    auto value = optionalString(object, key);
    if (value && value->empty())
        return std::nullopt;
    return value;
}

bool has(const ConstJsonRef& object, std::string_view key) { return find(object, key).has_value(); }

bool has(const ConstJsonRef& object, std::string_view key1, std::string_view key2)
{
    return find(object, key1, key2).has_value();
}

unsigned arraySize(const ConstJsonRef& value)
{
    // Unlike the readers above, this throws a plain runtime_error that holds no value for
    // memberPath.
    if (!value.get()->isArray())
        throw std::runtime_error("json value not an array");
    return value.get()->size();
}

} // namespace teleservice::input
