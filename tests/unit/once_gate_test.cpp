/*
 * Checks platform::OnceGate::run in three cases. After one successful call, later calls skip their
 * function. A call whose function throws passes the exception on and leaves the gate open for the
 * next call. Callers arriving while a run is in progress return only after it has finished.
 */
#include "platform/once.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(OnceGate, RunsOnceAfterSuccess)
{
    platform::OnceGate gate;
    int runs = 0;
    gate.run([&] { ++runs; });
    gate.run([&] { ++runs; });
    EXPECT_EQ(runs, 1);
}

TEST(OnceGate, FailedRunIsRetriedFromTheStart)
{
    platform::OnceGate gate;
    int runs = 0;
    EXPECT_THROW(gate.run([&] {
        ++runs;
        throw std::runtime_error("start-up failed");
    }),
                 std::runtime_error);
    gate.run([&] { ++runs; });
    gate.run([&] { ++runs; });
    // Two runs: the failed one and the first successful one; the third call is skipped.
    EXPECT_EQ(runs, 2);
}

TEST(OnceGate, ConcurrentCallersWaitForTheRunningOne)
{
    platform::OnceGate gate;
    std::atomic<int> runs = 0;
    std::atomic<int> finishedAfterRun = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            gate.run([&] {
                // The pause keeps the run going long enough for the other threads to reach run()
                // while it is still in progress.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                ++runs;
            });
            // A thread sees the count at 1 only if run() returned after the running call finished,
            // so all four threads must count.
            if (runs == 1)
                ++finishedAfterRun;
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(finishedAfterRun, 4);
}

} // namespace
