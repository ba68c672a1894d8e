/*
 * Allocates a buffer whose end touches an inaccessible page, so a read or write past its end
 * faults at once.
 */
#include "platform/guarded_memory.h"

#include <windows.h>

#include <system_error>

namespace platform {

GuardedMemory::GuardedMemory(std::size_t size) : size_(size)
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const std::size_t page = info.dwPageSize;
    // Rounds up to whole pages: with 4096-byte pages, 5000 bytes take 8192, and 12288 are mapped
    // with the guard.
    const std::size_t usable = (size + page - 1) / page * page;
    mapped_ = usable + page;
    base_ = VirtualAlloc(nullptr, mapped_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!base_)
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "VirtualAlloc");
    auto* guard = static_cast<char*>(base_) + usable;
    DWORD previous = 0;
    if (!VirtualProtect(guard, page, PAGE_NOACCESS, &previous)) {
        const auto error = static_cast<int>(GetLastError());
        // The destructor does not run when the constructor throws, so the mapping is released
        // here.
        release();
        throw std::system_error(error, std::system_category(), "VirtualProtect");
    }
    // The data starts size bytes before the guard, so any slack lies before it.
    data_ = guard - size;
}

void GuardedMemory::unmap(void* base, std::size_t) noexcept
{
    VirtualFree(base, 0, MEM_RELEASE);
}

} // namespace platform
