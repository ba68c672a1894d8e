#include "certificates/download_backoff.h"

namespace certificates {

std::optional<DownloadBackoff::Pending> DownloadBackoff::pending(TimePoint now) const
{
    if (!failure_ || now < failure_->when || now >= failure_->when + pause_)
        return std::nullopt;
    const auto left = std::chrono::ceil<std::chrono::seconds>(failure_->when + pause_ - now);
    return Pending{failure_->message, left};
}

void DownloadBackoff::failed(std::string message, TimePoint now) { failure_ = Failure{std::move(message), now}; }

} // namespace certificates
