/*
 * Replaces the global new and delete with malloc-backed versions that add or subtract each block's
 * usable size in an atomic running total and raise an atomic peak as the total grows. pugixml gets
 * the same pair on request, and PeakAllocation resets the peak to the current total and reports
 * the rise above it.
 */
#include "bench/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <pugixml.hpp>

namespace {

std::atomic<std::size_t> held{0};
std::atomic<std::size_t> peak{0};

void* counted(std::size_t size) noexcept
{
    // A zero-byte request still gets a real block, since operator new must return a distinct
    // pointer.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (!block)
        return nullptr;
    // The usable size is what free gives back, so that new and delete count the same bytes.
    const std::size_t now = held.fetch_add(malloc_usable_size(block)) + malloc_usable_size(block);
    std::size_t highest = peak.load();
    // A failed exchange reloads highest, so the loop ends once the peak is at least now, whichever
    // thread raised it.
    while (now > highest && !peak.compare_exchange_weak(highest, now)) {
    }
    return block;
}

void* allocate(std::size_t size)
{
    void* block = counted(size);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void release(void* block) noexcept
{
    if (!block)
        return;
    held.fetch_sub(malloc_usable_size(block));
    std::free(block);
}

} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }

namespace bench {

void countXmlAllocations() { pugi::set_memory_management_functions(counted, release); }

PeakAllocation::PeakAllocation() : start_(held.load()) { peak.store(start_); }

std::size_t PeakAllocation::bytes() const { return peak.load() - start_; }

} // namespace bench
