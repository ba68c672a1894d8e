#include "tests/support/process.h"

#include "tests/support/temp_dir.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace testing_support {

namespace {
std::vector<char*> nullTerminated(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}
} // namespace

ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& stdinText,
                         const std::optional<std::vector<std::string>>& environment)
{
    if (argv.empty())
        throw std::invalid_argument("runProcess needs a program");
    TempDir io("kavo-process");
    const auto inPath = io / "stdin";
    const auto outPath = io / "stdout";
    const auto errPath = io / "stderr";
    writeFile(inPath, stdinText);

    std::vector<std::string> texts = argv;
    auto pointers = nullTerminated(texts);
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
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

} // namespace testing_support
