#pragma once
// Memory whose last byte lies right before an unreadable page: reading or writing past its end faults
// at once instead of going unnoticed. The host harness hands the plug-in its blocks this way.

#include <cstddef>

namespace platform {

class GuardedMemory {
public:
    // Throws std::system_error when the pages cannot be had.
    explicit GuardedMemory(std::size_t size);
    GuardedMemory(GuardedMemory&& other) noexcept;
    GuardedMemory& operator=(GuardedMemory&& other) noexcept;
    GuardedMemory(const GuardedMemory&) = delete;
    GuardedMemory& operator=(const GuardedMemory&) = delete;
    ~GuardedMemory();

    // `size` writable bytes, the guard page right after them.
    void* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    // Per system: the mapping and its release.
    static void unmap(void* base, std::size_t mapped) noexcept;
    void release() noexcept;
    void* base_ = nullptr;
    std::size_t mapped_ = 0;
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace platform
