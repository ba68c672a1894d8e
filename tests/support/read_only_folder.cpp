/*
 * Makes a folder read-only for a test. A non-root user loses owner write permission; root instead
 * gets a private mount namespace where the folder is bind-mounted onto itself and remounted
 * read-only. The destructor undoes whichever way was used.
 */
#include "tests/support/read_only_folder.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <fstream>

namespace testing_support {

namespace {

bool writable(const std::filesystem::path& folder)
{
    const auto probe = folder / ".write-probe";
    const bool written = static_cast<bool>(std::ofstream(probe));
    std::error_code ignored;
    std::filesystem::remove(probe, ignored);
    return written;
}

} // namespace

ReadOnlyFolder::ReadOnlyFolder(std::filesystem::path folder) : folder_(std::move(folder))
{
    if (::geteuid() != 0) {
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::remove);
    } else if (::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               ::mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) == 0) {
        mounted_ = true;
        ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
    }
    // Success is judged by an actual write attempt, since the remount's result is not checked.
    ok_ = !writable(folder_);
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    if (mounted_)
        ::umount(folder_.c_str());
    else
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

} // namespace testing_support
