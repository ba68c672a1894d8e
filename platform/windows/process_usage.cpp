#include "platform/process_usage.h"

// Version 2: the memory counters come from kernel32, no psapi library to link.
#define PSAPI_VERSION 2
#include <windows.h>

#include <psapi.h>

namespace platform {

ProcessUsage currentProcessUsage()
{
    ProcessUsage usage;
    PROCESS_MEMORY_COUNTERS counters{};
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        usage.residentKiB = counters.WorkingSetSize / 1024;
    DWORD handles = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &handles))
        usage.openDescriptors = handles;
    return usage;
}

} // namespace platform
