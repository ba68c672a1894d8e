/*
 * Maps the size rounded up to whole pages plus one page, makes that last page inaccessible, and
 * places data so it ends right against it.
 */
#include "platform/guarded_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace platform {

GuardedMemory::GuardedMemory(std::size_t size) : size_(size)
{
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // With size 5000 and 4096-byte pages: usable is 8192 and mapped 12288; the guard starts at
    // offset 8192 and data at 8192 − 5000 = 3192.
    const std::size_t usable = (size + page - 1) / page * page;
    mapped_ = usable + page;
    base_ = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base_ == MAP_FAILED) {
        base_ = nullptr;
        throw std::system_error(errno, std::generic_category(), "mmap");
    }
    auto* guard = static_cast<char*>(base_) + usable;
    if (mprotect(guard, page, PROT_NONE) != 0) {
        const int error = errno;
        release();
        throw std::system_error(error, std::generic_category(), "mprotect");
    }
    data_ = guard - size;
}

void GuardedMemory::unmap(void* base, std::size_t mapped) noexcept
{
    munmap(base, mapped);
}

} // namespace platform
