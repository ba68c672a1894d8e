#pragma once
// A folder the code under test cannot write to, for the length of a test: by its permissions for an
// ordinary user, and for root (whom permissions do not stop) by a read-only bind mount in a mount
// namespace of the test process's own. Either way the folder is writable again afterwards.

#include <filesystem>

namespace testing_support {

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::filesystem::path folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // False when neither way worked: the test cannot show anything and should be skipped.
    bool ok() const { return ok_; }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
    bool ok_ = false;
};

} // namespace testing_support
