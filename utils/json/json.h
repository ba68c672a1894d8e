/*
 * Three handles share the lookups of JsonBase, which takes the handle type as its parameter.
 * ConstJsonRef and JsonRef only point at a Json::Value, so that value must outlive them, while
 * JsonValue owns its own. Non-const lookups on JsonRef and JsonValue return JsonRef; on
 * ConstJsonRef, and through any const handle, they return ConstJsonRef. Every lookup reads the
 * value through JsonAbstract::get, and a lookup that must succeed throws through
 * detail::throwMissing.
 */
#pragma once
// Thin handles over jsoncpp values: an owning value and mutable and read-only references, with lookups
// that either return an empty optional or throw an exception naming the missing path.

#include <json/value.h>

#include <exception>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace utils::json {

class ConstJsonRef;
class JsonRef;
class JsonValue;

// Thrown by at_unwrap when a member is missing; array access throws std::runtime_error instead.
class Exception : public std::exception {
public:
    Exception(std::string message, const Json::Value* where) : message_(std::move(message)), where_(where) {}
    const char* what() const noexcept override { return message_.c_str(); }
    // The value in which the lookup failed (not owned).
    const Json::Value* where() const noexcept { return where_; }

private:
    std::string message_;
    const Json::Value* where_;
};

// The read-only side every handle offers, reached through a pointer or reference to the base.
class JsonAbstract {
public:
    virtual ConstJsonRef cref() const = 0;
    virtual JsonValue copy() const = 0;
    virtual const Json::Value* get() const = 0;
    virtual ~JsonAbstract() = default;
};

// The writable side, offered only by JsonRef and JsonValue.
class JsonAbstractMutable {
public:
    virtual JsonRef ref() = 0;
    virtual Json::Value* get() = 0;

protected:
    // Protected and not virtual: a handle cannot be deleted through this interface.
    ~JsonAbstractMutable() = default;
};

namespace detail {
// Member lookup with jsoncpp's rules: nothing in a null value, a logic error in a scalar or array.
const Json::Value* member(const Json::Value& value, std::string_view key);
// Null when either the outer or the inner member is missing.
const Json::Value* member(const Json::Value& value, std::string_view key1, std::string_view key2);
// Marked noreturn so that at_unwrap can end on this call without a return statement.
[[noreturn]] void throwMissing(const Json::Value& where, std::initializer_list<std::string_view> keys);
// Throws std::runtime_error when the value is not an array or the index is not below its size.
const Json::Value& element(const Json::Value& value, Json::ArrayIndex index);
} // namespace detail

template <typename D>
class JsonBase : public JsonAbstract {
    // Chooses the handle type that lookups return: read-only only for ConstJsonRef.
    static constexpr bool kReadOnly = std::is_same_v<D, ConstJsonRef>;

public:
    using Ref = std::conditional_t<kReadOnly, ConstJsonRef, JsonRef>;

    // get() here is JsonAbstract's const one, for every handle type, so the pointer found is const
    // and wrap decides what it becomes.
    std::optional<Ref> find(std::string_view key) { return wrap(detail::member(*get(), key)); }
    std::optional<Ref> find(std::string_view key1, std::string_view key2)
    {
        return wrap(detail::member(*get(), key1, key2));
    }
    std::optional<ConstJsonRef> find(std::string_view key) const;
    std::optional<ConstJsonRef> find(std::string_view key1, std::string_view key2) const;

    // Like find, but a missing member throws Exception, naming the key and pointing at the value
    // that was searched.
    Ref at_unwrap(std::string_view key)
    {
        if (auto found = find(key))
            return *found;
        detail::throwMissing(*get(), {key});
    }
    Ref at_unwrap(std::string_view key1, std::string_view key2)
    {
        if (auto found = find(key1, key2))
            return *found;
        detail::throwMissing(*get(), {key1, key2});
    }
    ConstJsonRef at_unwrap(std::string_view key) const;
    ConstJsonRef at_unwrap(std::string_view key1, std::string_view key2) const;

    // Only const: even a mutable handle gets a read-only element.
    ConstJsonRef at(Json::ArrayIndex index) const;

    // jsoncpp's text conversion: texts as they are, numbers and booleans in its text form.
    std::string asString() const { return get()->asString(); }

    using JsonAbstract::get;

private:
    // The pointer comes from the const get(); for JsonRef and JsonValue it points into a value
    // that their writable get() exposes anyway, and the cast gives back that access.
    std::optional<Ref> wrap(const Json::Value* found)
    {
        if (!found)
            return std::nullopt;
        if constexpr (kReadOnly)
            return Ref(found);
        else
            return Ref(const_cast<Json::Value*>(found));
    }
};

class ConstJsonRef final : public JsonBase<ConstJsonRef> {
public:
    explicit ConstJsonRef(const Json::Value* value) : value_(value) {}
    // Handles hold only a pointer, so copying one is cheap and shares the value.
    ConstJsonRef cref() const override { return *this; }
    JsonValue copy() const override;
    const Json::Value* get() const override { return value_; }

private:
    const Json::Value* value_;
};

class JsonRef final : public JsonBase<JsonRef>, public JsonAbstractMutable {
public:
    explicit JsonRef(Json::Value* value) : value_(value) {}
    // The read-only view of the same value, not a copy.
    ConstJsonRef cref() const override { return ConstJsonRef(value_); }
    JsonValue copy() const override;
    const Json::Value* get() const override { return value_; }
    JsonRef ref() override { return *this; }
    // Chosen for a non-const JsonRef, in place of JsonBase's const get().
    Json::Value* get() override { return value_; }

private:
    Json::Value* value_;
};

class JsonValue final : public JsonBase<JsonValue>, public JsonAbstractMutable {
public:
    JsonValue() = default;
    // The value is taken by value and moved in, so a caller can hand over a temporary without a
    // copy.
    explicit JsonValue(Json::Value value) : value_(std::move(value)) {}
    ConstJsonRef cref() const override { return ConstJsonRef(&value_); }
    // A deep copy: the new JsonValue owns its own Json::Value.
    JsonValue copy() const override { return JsonValue(value_); }
    const Json::Value* get() const override { return &value_; }
    // The reference points into this object: it no longer holds once the JsonValue is moved from
    // or destroyed.
    JsonRef ref() override { return JsonRef(&value_); }
    Json::Value* get() override { return &value_; }

private:
    Json::Value value_;
};

// Copies the referenced value into a new owning handle, leaving the original untouched.
inline JsonValue ConstJsonRef::copy() const { return JsonValue(*value_); }
inline JsonValue JsonRef::copy() const { return JsonValue(*value_); }

template <typename D>
std::optional<ConstJsonRef> JsonBase<D>::find(std::string_view key) const
{
    const Json::Value* found = detail::member(*get(), key);
    return found ? std::optional(ConstJsonRef(found)) : std::nullopt;
}

template <typename D>
std::optional<ConstJsonRef> JsonBase<D>::find(std::string_view key1, std::string_view key2) const
{
    const Json::Value* found = detail::member(*get(), key1, key2);
    return found ? std::optional(ConstJsonRef(found)) : std::nullopt;
}

template <typename D>
ConstJsonRef JsonBase<D>::at_unwrap(std::string_view key) const
{
    if (auto found = find(key))
        return *found;
    detail::throwMissing(*get(), {key});
}

template <typename D>
ConstJsonRef JsonBase<D>::at_unwrap(std::string_view key1, std::string_view key2) const
{
    if (auto found = find(key1, key2))
        return *found;
    detail::throwMissing(*get(), {key1, key2});
}

template <typename D>
ConstJsonRef JsonBase<D>::at(Json::ArrayIndex index) const
{
    // The reference points at the element inside the array held by this handle.
    return ConstJsonRef(&detail::element(*get(), index));
}

} // namespace utils::json
