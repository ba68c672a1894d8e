/*
 * Keeps the last failed download with its address and time, and answers whether a request falls
 * within the pause after it. It also words the host's message in local clock time. failed()
 * replaces any earlier failure, and succeeded() clears it.
 */
#include "certificates/download_backoff.h"

#include "platform/clock.h"

#include <fmt/format.h>

namespace certificates {

namespace {

std::string localClockText(DownloadBackoff::TimePoint when)
{
    const std::tm local = platform::localCalendar(std::chrono::system_clock::to_time_t(when));
    return fmt::format("{:02}:{:02}:{:02}", local.tm_hour, local.tm_min, local.tm_sec);
}

} // namespace

std::optional<DownloadBackoff::Pending> DownloadBackoff::pending(const std::string& address, TimePoint now) const
{
    // With a pause of 300 s after a failure at 14:02:11, a request at 14:07:10 is held and one at
    // 14:07:11 is not, because the end bound is exclusive.
    if (!failure_ || failure_->address != address || now < failure_->when || now >= failure_->when + pause_)
        return std::nullopt;
    const TimePoint retryAt = failure_->when + pause_;
    // The remaining time is rounded up, so 299.2 s left reads 300 s, and a held request never
    // reports 0 s.
    const auto left = std::chrono::ceil<std::chrono::seconds>(retryAt - now);
    return Pending{failure_->message, failure_->when, retryAt, left};
}

void DownloadBackoff::failed(std::string address, std::string message, TimePoint now)
{
    failure_ = Failure{std::move(address), std::move(message), now};
}

std::string pendingText(const DownloadBackoff::Pending& pending)
{
    return fmt::format("Certificats CA IGC non mis à jour : l'essai de {} a échoué ({}) ; prochain essai à {} "
                       "(dans {} s).",
                       localClockText(pending.failedAt), pending.message, localClockText(pending.retryAt),
                       pending.left.count());
}

} // namespace certificates
