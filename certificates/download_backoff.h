#pragma once
// After a failed download of the CA chains the next one waits: every request within the pause fails at
// once with the same error instead of holding the host on the publication server again. The time is
// handed in.

#include <chrono>
#include <optional>
#include <string>

namespace certificates {

class DownloadBackoff {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    explicit DownloadBackoff(std::chrono::seconds pause = std::chrono::minutes(5)) : pause_(pause) {}

    struct Pending {
        std::string message;       // the failure to give again
        std::chrono::seconds left; // until a download may be tried
    };
    // None when a download may be tried at `now`: no failure, or the pause is over (or the clock went back
    // before the failure).
    std::optional<Pending> pending(TimePoint now) const;

    void failed(std::string message, TimePoint now);
    void succeeded() { failure_.reset(); }

private:
    struct Failure {
        std::string message;
        TimePoint when;
    };

    std::chrono::seconds pause_;
    std::optional<Failure> failure_;
};

} // namespace certificates
