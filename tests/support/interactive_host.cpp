/*
 * Drives a child harness line by line over two pipes. The constructor starts it reading its script
 * from standard input; send writes one line, call writes one and waits for the next answer line,
 * and finish closes the input so the harness can end. Bytes read past an answer's line break stay
 * in pending_ for the next call. Once finish has stored an exit code, the destructor neither kills
 * nor waits for the child again.
 */
#include "tests/support/interactive_host.h"

#include "tests/support/process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace testing_support {

InteractiveHost::InteractiveHost(const HostOptions& options)
{
    const PipedChild child =
        startPiped(hostCommand(options, {"--script", "-"}), childEnvironment(options), dir_ / "stderr");
    pid_ = child.pid;
    in_ = child.in;
    out_ = child.out;
}

InteractiveHost::~InteractiveHost()
{
    // Without an exit code from finish the child has not been reaped, so it is killed and waited
    // for, leaving no zombie behind.
    if (!exitCode_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    if (in_ >= 0)
        ::close(in_);
    ::close(out_);
}

void InteractiveHost::send(const std::string& line)
{
    const std::string text = line + "\n";
    // A harness that died leaves a closed pipe: the write fails instead of raising SIGPIPE.
    const sighandler_t previous = ::signal(SIGPIPE, SIG_IGN);
    [[maybe_unused]] const ssize_t written = ::write(in_, text.data(), text.size());
    ::signal(SIGPIPE, previous);
}

std::optional<std::string> InteractiveHost::call(const std::string& line, std::chrono::milliseconds patience)
{
    send(line);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        // A line already buffered by an earlier read is answered before reading more, so one read
        // holding two lines serves two calls.
        const auto end = pending_.find('\n');
        if (end != std::string::npos) {
            std::string answer = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return answer;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd ready{out_, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[4096];
        const ssize_t read = ::read(out_, buffer, sizeof buffer);
        // End of file (the harness closed its output) or a read error ends the call without an
        // answer; any partial line stays in pending_.
        if (read <= 0)
            return std::nullopt;
        pending_.append(buffer, static_cast<std::size_t>(read));
    }
}

int InteractiveHost::finish(std::chrono::milliseconds patience)
{
    if (exitCode_)
        return *exitCode_;
    ::close(in_);
    in_ = -1;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    int status = 0;
    // Polls every 10 ms instead of blocking, so a harness that ignores its closed input is killed
    // at the deadline, and exitCodeOf then gives 128 + 9 = 137.
    while (::waitpid(pid_, &status, WNOHANG) != pid_) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    exitCode_ = exitCodeOf(status);
    return *exitCode_;
}

std::string InteractiveHost::errors() const { return readFile(dir_ / "stderr"); }

} // namespace testing_support
