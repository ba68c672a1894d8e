/*
 * Takes resident memory from the VmRSS line of /proc/self/status, in kB, and counts the entries of
 * /proc/self/fd; a listing error ends the count early.
 */
#include "platform/process_usage.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace platform {

ProcessUsage currentProcessUsage()
{
    ProcessUsage usage;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:"))
            usage.residentKiB = std::stoull(line.substr(6));
    }
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/proc/self/fd", error), end; !error && entry != end;
         entry.increment(error))
        ++usage.openDescriptors;
    // The listing's own descriptor is not the process's.
    if (usage.openDescriptors > 0)
        --usage.openDescriptors;
    return usage;
}

} // namespace platform
