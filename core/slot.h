#pragma once
// One piece of process-wide state that belongs to a layer above the base: made on first use by that
// layer's own code, where its type is complete, and dropped by reset(). The holder may name the type
// without knowing it, so the base never includes the layers above it.

#include <memory>

namespace core {

template <typename T>
class Slot {
public:
    T& get()
    {
        if (!value_)
            value_ = Owned(new T(), [](T* value) { delete value; });
        return *value_;
    }
    // The piece when it was made, else null.
    T* find() const { return value_.get(); }
    void reset() { value_.reset(); }

private:
    using Owned = std::unique_ptr<T, void (*)(T*)>;
    Owned value_{nullptr, nullptr};
};

} // namespace core
