#pragma once
// One OpenSSL pointer with an owns flag: freed with its type's free function only when owned. Borrowed
// handles point into an object that someone else keeps alive (a certificate's names, entries, times).

#include <utility>

namespace sslpp {

template <typename T, void (*Free)(T*)>
class Handle {
public:
    Handle() = default;
    Handle(T* pointer, bool owns) : pointer_(pointer), owns_(owns && pointer) {}
    ~Handle() { reset(); }

    Handle(Handle&& other) noexcept
        : pointer_(std::exchange(other.pointer_, nullptr)), owns_(std::exchange(other.owns_, false))
    {
    }
    Handle& operator=(Handle&& other) noexcept
    {
        if (this != &other) {
            reset();
            pointer_ = std::exchange(other.pointer_, nullptr);
            owns_ = std::exchange(other.owns_, false);
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    T* get() const { return pointer_; }
    bool owns() const { return owns_; }
    explicit operator bool() const { return pointer_ != nullptr; }

    void reset()
    {
        if (owns_)
            Free(pointer_);
        pointer_ = nullptr;
        owns_ = false;
    }

private:
    T* pointer_ = nullptr;
    bool owns_ = false;
};

} // namespace sslpp
