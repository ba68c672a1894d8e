/*
 * Runs each check in turn on a worker thread and waits only until the earlier of the check's own
 * limit and the overall deadline. A check that answers in time is joined and its result kept. One
 * that does not is detached and left running with its own share of the context; it is replaced by
 * a fail result and marks the outcome abandoned. Once the deadline has passed, the remaining
 * checks are not started but each still gets a fail result. Every result is stamped with its
 * check's name and passed to finished.
 */
#include "tools/doctor/runner.h"

#include <fmt/format.h>

#include <future>
#include <thread>

namespace doctor {

namespace {

// Turns any exception from a check into a fail result, so a throwing check costs only its own
// line; the caller fills in the name.
CheckResult guarded(const Check& check, Context& context)
{
    try {
        return check.run(context);
    } catch (const std::exception& e) {
        return result(Status::fail,
                      fmt::format("La vérification a échoué ({}) : transmettez ce rapport au support.", e.what()));
    } catch (...) {
        return result(Status::fail, "La vérification a échoué : transmettez ce rapport au support.");
    }
}

} // namespace

RunOutcome runChecks(const std::vector<Check>& checks, std::shared_ptr<Context> context, std::chrono::seconds total,
                     const std::function<void(const std::string&)>& started,
                     const std::function<void(const CheckResult&)>& finished)
{
    RunOutcome outcome;
    const auto deadline = std::chrono::steady_clock::now() + total;
    for (const auto& check : checks) {
        started(check.name);
        // Capped at the deadline, so a check started 5 s before the end with a 30 s limit gets
        // only 5 s.
        const auto limit = std::min(std::chrono::steady_clock::now() + check.limit, deadline);
        CheckResult answer;
        if (std::chrono::steady_clock::now() >= deadline) {
            answer = result(Status::fail, "Vérification non faite : le temps total est écoulé.");
        } else {
            // The thread keeps the context alive: a check abandoned past its limit may still use it.
            auto task = std::make_shared<std::packaged_task<CheckResult()>>(
                [&check, context] { return guarded(check, *context); });
            auto future = task->get_future();
            // The task is shared with the thread, so it outlives this iteration when the thread is
            // detached.
            std::thread worker([task] { (*task)(); });
            if (future.wait_until(limit) == std::future_status::ready) {
                // Joined, so that its copies of the context are gone before the process ends.
                worker.join();
                answer = future.get();
            } else {
                worker.detach();
                outcome.abandoned = true;
                answer = result(Status::fail,
                                fmt::format("Pas de réponse en {} s : le composant vérifié est bloqué ; redémarrez le "
                                            "poste et recommencez.",
                                            check.limit.count()));
            }
        }
        answer.name = check.name;
        finished(answer);
        outcome.results.push_back(std::move(answer));
    }
    return outcome;
}

} // namespace doctor
