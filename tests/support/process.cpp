/*
 * Starts child processes with fork and exec in three ways. runProcess runs one to its end with
 * standard input from a file and output captured in files. startPiped hands the caller pipes to a
 * running child. BackgroundProcess keeps one running with its output in files until it is stopped.
 * BackgroundProcess caches the exit code once waitpid has reaped the child, so running, kill and
 * stop may be called in any order and more than once.
 */
#include "tests/support/process.h"

#include "tests/support/temp_dir.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace testing_support {

namespace {
// Builds the arrays exec expects: pointers into the strings' own buffers plus a closing null, so
// the strings must stay alive and unresized until exec.
std::vector<char*> nullTerminated(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}
} // namespace

// A normal exit gives its code; a signal gives 128 plus its number, so SIGKILL (9) gives 137.
int exitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

PipedChild startPiped(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                      const std::filesystem::path& errPath)
{
    std::vector<std::string> texts = argv;
    std::vector<std::string> settings = environment;
    auto arguments = nullTerminated(texts);
    auto variables = nullTerminated(settings);
    int input[2];
    int output[2];
    // O_CLOEXEC keeps every pipe end out of the executed program; dup2 copies onto 0 and 1 lack
    // the flag, so the child's input reaches end of file once the test closes its end.
    if (::pipe2(input, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        throw std::runtime_error("pipe failed");
    }
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(input[0], 0);
        dup2(output[1], 1);
        dup2(err, 2);
        execvpe(arguments[0], arguments.data(), variables.data());
        _exit(127);
    }
    ::close(input[0]);
    ::close(output[1]);
    return {pid, input[1], output[0]};
}

ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& stdinText,
                         const std::optional<std::vector<std::string>>& environment)
{
    if (argv.empty())
        throw std::invalid_argument("runProcess needs a program");
    // Input and output go through files rather than pipes, so the parent can simply wait for the
    // child and read both files afterwards.
    TempDir io("kavo-process");
    const auto inPath = io / "stdin";
    const auto outPath = io / "stdout";
    const auto errPath = io / "stderr";
    writeFile(inPath, stdinText);

    std::vector<std::string> texts = argv;
    auto pointers = nullTerminated(texts);
    // Without an environment this stays empty and unused: the child then calls execvp and inherits
    // the test's environment.
    std::vector<std::string> environmentTexts = environment.value_or(std::vector<std::string>{});
    auto environmentPointers = nullTerminated(environmentTexts);

    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int in = open(inPath.c_str(), O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (environment)
            execvpe(pointers[0], pointers.data(), environmentPointers.data());
        else
            execvp(pointers[0], pointers.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);

    ProcessResult result;
    result.exitCode = exitCodeOf(status);
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv, const std::filesystem::path& outPath,
                                     const std::filesystem::path& errPath, const std::vector<std::string>& environment)
    : outPath_(outPath)
{
    if (argv.empty())
        throw std::invalid_argument("BackgroundProcess needs a program");
    std::vector<std::string> texts = argv;
    auto pointers = nullTerminated(texts);
    // Copied before forking because putenv puts the string itself into the environment, so its
    // buffer must live until exec.
    std::vector<std::string> settings = environment;
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        for (auto& setting : settings)
            putenv(setting.data());
        execvp(pointers[0], pointers.data());
        _exit(127);
    }
    pid_ = pid;
}

BackgroundProcess::~BackgroundProcess() { stop(); }

bool BackgroundProcess::running()
{
    if (exitCode_)
        return false;
    int status = 0;
    // With WNOHANG waitpid answers 0 while the child runs; any answer but the pid, an error
    // included, counts as still running.
    if (waitpid(pid_, &status, WNOHANG) != pid_)
        return true;
    exitCode_ = exitCodeOf(status);
    return false;
}

std::optional<std::string> BackgroundProcess::firstLine(std::chrono::milliseconds patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        const std::string out = readFile(outPath_);
        const auto end = out.find('\n');
        if (end != std::string::npos)
            return out.substr(0, end);
        // Output is checked before running(), so a line written just before the program ended is
        // still returned.
        if (!running() || std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

int BackgroundProcess::kill()
{
    if (!running())
        return *exitCode_;
    ::kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    exitCode_ = exitCodeOf(status);
    return *exitCode_;
}

int BackgroundProcess::stop()
{
    if (!running())
        return *exitCode_;
    ::kill(pid_, SIGTERM);
    // The child has five seconds to handle SIGTERM, checked every 10 ms; after that it gets
    // SIGKILL and a blocking wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
            exitCode_ = exitCodeOf(status);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return *exitCode_;
}

} // namespace testing_support
