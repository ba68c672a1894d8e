// kavo-test-pcscd: pcscd with the vpcd virtual reader on a socket of its own, for the tests.
//
//   kavo-test-pcscd --dir DIR [--port N]
//
// Writes DIR/reader.conf.d/vpcd so that vpcd waits for a virtual card on ports N and N+1 (a free pair
// when N is not given, another one should vpcd find it taken meanwhile), and hands pcscd the listening socket
// DIR/pcscd.comm as systemd's socket activation does: the system's own pcscd socket is never used. Prints "ready N"
// once the reader "Kavo Virtual PCD 00 00" is listed, or says why it is not on standard error and ends with status 1.
// pcscd writes its output to DIR/pcscd.log. SIGTERM or SIGINT stops pcscd and ends the program.
//
// pcscd also keeps a pid file in /run/pcscd. Where the system lets it, our pcscd gets a private
// /run/pcscd (DIR/run); otherwise it only starts when no pcscd of the system's is running.

#include <winscard.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kFriendlyName = "Kavo Virtual PCD";
constexpr const char* kReaderName = "Kavo Virtual PCD 00 00";
constexpr const char* kDriver = "/usr/lib/pcsc/drivers/serial/libifdvpcd.so";
constexpr const char* kSystemRunDirectory = "/run/pcscd";
constexpr std::chrono::seconds kStartPatience{15};
constexpr std::chrono::seconds kStopPatience{5};

struct Options {
    fs::path dir;
    std::optional<unsigned> port;
};

Options parseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--dir")
            options.dir = argv[i + 1];
        else if (name == "--port")
            options.port = static_cast<unsigned>(std::stoul(argv[i + 1]));
        else
            throw std::invalid_argument("unknown option " + name);
    }
    if (options.dir.empty())
        throw std::invalid_argument("usage: kavo-test-pcscd --dir DIR [--port N]");
    return options;
}

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

fs::path pcscdProgram()
{
    for (const char* candidate : {"/usr/sbin/pcscd", "/usr/local/sbin/pcscd"})
        if (access(candidate, X_OK) == 0)
            return candidate;
    throw std::runtime_error("pcscd is not installed (Debian package pcscd): run scripts/install-deps");
}

bool tcpPortFree(unsigned port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    const bool free = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        close(fd);
    return free;
}

// vpcd listens on the port and the next one, one per slot.
unsigned freePortPair()
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const unsigned port = 20000 + static_cast<unsigned>(std::rand() % 20000) * 2;
        if (tcpPortFree(port) && tcpPortFree(port + 1))
            return port;
    }
    throw std::runtime_error("no two free TCP ports for vpcd");
}

void writeReaderConfiguration(const fs::path& dir, unsigned port)
{
    if (!fs::exists(kDriver))
        throw std::runtime_error(std::string("the vpcd driver is not installed (no ") + kDriver +
                                 ", Debian package vsmartcard-vpcd): run scripts/install-deps");
    fs::create_directories(dir);
    std::ofstream out(dir / "vpcd");
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%04X", port);
    out << "FRIENDLYNAME \"" << kFriendlyName << "\"\n"
        << "DEVICENAME   /dev/null:" << hex << "\n"
        << "LIBPATH      " << kDriver << "\n"
        << "CHANNELID    " << hex << "\n";
}

int listeningSocket(const fs::path& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (fd < 0 || text.size() >= sizeof address.sun_path)
        throw std::runtime_error("cannot make the socket " + text);
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    fs::remove(path);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 64) != 0)
        throw std::runtime_error("cannot listen on " + text + ": " + std::strerror(errno));
    return fd;
}

std::optional<long> systemPcscd()
{
    std::ifstream in(std::string(kSystemRunDirectory) + "/pcscd.pid");
    long pid = 0;
    if (in >> pid && pid > 0 && kill(static_cast<pid_t>(pid), 0) == 0)
        return pid;
    return std::nullopt;
}

// In the child: pcscd's pid file goes to a private /run/pcscd when the system lets us mount one.
void isolateRunDirectory(const fs::path& privateRun)
{
    if (!fs::exists(kSystemRunDirectory))
        return; // pcscd makes it; nothing of the system's is there to disturb
    if (unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        mount(privateRun.c_str(), kSystemRunDirectory, nullptr, MS_BIND, nullptr) == 0)
        return;
    if (const auto pid = systemPcscd()) {
        std::fprintf(stderr,
                     "a pcscd of the system's is running (pid %ld) and this machine does not let the tests give "
                     "theirs a private %s; stop it (systemctl stop pcscd.socket pcscd.service) or run the tests "
                     "as root\n",
                     *pid, kSystemRunDirectory);
        _exit(3);
    }
}

[[noreturn]] void execPcscd(const fs::path& program, const fs::path& configuration, int listening, const fs::path& log,
                            const fs::path& privateRun)
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    isolateRunDirectory(privateRun);
    // The socket-activation convention: the socket is descriptor 3, announced for this very process.
    if (listening != 3) {
        dup2(listening, 3);
        close(listening);
    }
    fcntl(3, F_SETFD, 0);
    setenv("LISTEN_FDS", "1", 1);
    setenv("LISTEN_PID", std::to_string(getpid()).c_str(), 1);
    unsetenv("LISTEN_FDNAMES");
    const std::string programText = program.string();
    const std::string configurationText = configuration.string();
    std::vector<char*> argv{const_cast<char*>(programText.c_str()), const_cast<char*>("--foreground"),
                            const_cast<char*>("--config"), const_cast<char*>(configurationText.c_str()), nullptr};
    execv(argv[0], argv.data());
    std::fprintf(stderr, "cannot run %s: %s\n", argv[0], std::strerror(errno));
    _exit(127);
}

bool readerListed()
{
    SCARDCONTEXT context = 0;
    if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) != SCARD_S_SUCCESS)
        return false;
    char names[4096];
    DWORD length = sizeof names;
    bool found = false;
    if (SCardListReaders(context, nullptr, names, &length) == SCARD_S_SUCCESS) {
        for (const char* name = names; *name && name < names + length; name += std::strlen(name) + 1)
            found = found || std::strcmp(name, kReaderName) == 0;
    }
    SCardReleaseContext(context);
    return found;
}

std::string exitText(int status)
{
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    return "signal " + std::to_string(WTERMSIG(status));
}

void stop(pid_t child)
{
    kill(child, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kStopPatience;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

enum class Startup { Ready, PortTaken, Failed };

// Waits for the reader; on failure says why on standard error, with pcscd's output, and stops pcscd.
Startup awaitReader(pid_t child, const fs::path& log, bool quietWhenPortTaken)
{
    const auto deadline = std::chrono::steady_clock::now() + kStartPatience;
    for (;;) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "kavo-test-pcscd: pcscd ended (%s) before its reader came up; its output:\n%s",
                         exitText(status).c_str(), readText(log).c_str());
            return Startup::Failed;
        }
        if (readerListed())
            return Startup::Ready;
        // vpcd could not listen: the port was taken since it was chosen, or it was given taken.
        const bool portTaken = readText(log).find(std::string(kFriendlyName) + " init failed") != std::string::npos;
        if (portTaken || std::chrono::steady_clock::now() >= deadline) {
            stop(child);
            if (portTaken && quietWhenPortTaken)
                return Startup::PortTaken;
            std::fprintf(stderr, "kavo-test-pcscd: the reader \"%s\" did not come up; pcscd said:\n%s", kReaderName,
                         readText(log).c_str());
            return Startup::Failed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

struct Paths {
    fs::path configuration;
    fs::path socket;
    fs::path log;
    fs::path privateRun;

    explicit Paths(const fs::path& dir)
        : configuration(dir / "reader.conf.d"), socket(dir / "pcscd.comm"), log(dir / "pcscd.log"),
          privateRun(dir / "run")
    {
    }
};

pid_t startPcscd(const fs::path& program, const Paths& paths)
{
    const int listening = listeningSocket(paths.socket);
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0)
        execPcscd(program, paths.configuration, listening, paths.log, paths.privateRun);
    // Only pcscd holds the socket: should it die, clients are refused instead of waiting.
    close(listening);
    return child;
}

// Until SIGTERM or SIGINT; false when pcscd ended first.
bool serve(pid_t child, const sigset_t& stopping)
{
    for (;;) {
        const timespec slice{0, 200 * 1000 * 1000};
        if (sigtimedwait(&stopping, nullptr, &slice) > 0)
            return true;
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "kavo-test-pcscd: pcscd ended (%s)\n", exitText(status).c_str());
            return false;
        }
    }
}

int run(const Options& options)
{
    constexpr int kAttempts = 3;
    const fs::path program = pcscdProgram();
    const Paths paths(options.dir);
    fs::create_directories(paths.privateRun);
    setenv("PCSCLITE_CSOCK_NAME", paths.socket.c_str(), 1);

    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGTERM);
    sigaddset(&stopping, SIGINT);
    sigprocmask(SIG_BLOCK, &stopping, nullptr);

    for (int attempt = 1;; ++attempt) {
        const unsigned port = options.port.value_or(freePortPair());
        writeReaderConfiguration(paths.configuration, port);
        fs::remove(paths.log); // what an earlier attempt's pcscd said must not be read as this one's
        const pid_t child = startPcscd(program, paths);
        const Startup startup = awaitReader(child, paths.log, !options.port && attempt < kAttempts);
        if (startup == Startup::PortTaken)
            continue;
        if (startup == Startup::Failed) {
            fs::remove(paths.socket);
            return 1;
        }
        std::printf("ready %u\n", port);
        std::fflush(stdout);
        const bool stopped = serve(child, stopping);
        if (stopped)
            stop(child);
        fs::remove(paths.socket);
        return stopped ? 0 : 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    try {
        std::srand(static_cast<unsigned>(getpid()));
        return run(parseOptions(argc, argv));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kavo-test-pcscd: %s\n", e.what());
        return 1;
    }
}
