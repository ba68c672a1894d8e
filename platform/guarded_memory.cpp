/*
 * Holds the system-independent half of GuardedMemory: a move hands over the whole mapping and
 * leaves the source with a null base, so only one object unmaps it.
 */
#include "platform/guarded_memory.h"

#include <utility>

namespace platform {

GuardedMemory::GuardedMemory(GuardedMemory&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)), mapped_(std::exchange(other.mapped_, 0)),
      data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0))
{
}

GuardedMemory& GuardedMemory::operator=(GuardedMemory&& other) noexcept
{
    if (this != &other) {
        release();
        base_ = std::exchange(other.base_, nullptr);
        mapped_ = std::exchange(other.mapped_, 0);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

GuardedMemory::~GuardedMemory() { release(); }

void GuardedMemory::release() noexcept
{
    // base_ is null after a move or once released, so nothing is unmapped twice.
    if (base_)
        unmap(base_, mapped_);
    base_ = nullptr;
}

} // namespace platform
