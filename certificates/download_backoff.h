#pragma once
// After a failed or refused publication of the CA chains the next download waits: every request within
// the pause fails at once, saying what failed and when the next try comes, instead of holding the host on
// the publication server again. The pause holds for the address that failed only: another publication
// address is tried at once. The time is handed in.

#include <chrono>
#include <optional>
#include <string>

namespace certificates {

class DownloadBackoff {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    explicit DownloadBackoff(std::chrono::seconds pause = std::chrono::minutes(5)) : pause_(pause) {}

    struct Pending {
        std::string message; // the failure
        TimePoint failedAt;
        TimePoint retryAt;         // the next try
        std::chrono::seconds left; // until then
    };
    // None when `address` may be tried at `now`: no failure, another address failed, or the pause is over
    // (or the clock went back before the failure).
    std::optional<Pending> pending(const std::string& address, TimePoint now) const;

    void failed(std::string address, std::string message, TimePoint now);
    void succeeded() { failure_.reset(); }

private:
    struct Failure {
        std::string address;
        std::string message;
        TimePoint when;
    };

    std::chrono::seconds pause_;
    std::optional<Failure> failure_;
};

// The host's message during the pause: "Certificats CA IGC non mis à jour : l'essai de 14:02:11 a échoué
// (MESSAGE) ; prochain essai à 14:07:11 (dans 300 s).", in local time.
std::string pendingText(const DownloadBackoff::Pending& pending);

} // namespace certificates
