/*
 * Starts a server program on ports chosen free and waits until it really listens on them. The
 * caller's configure callback turns the port map and folder into a command, which start runs as a
 * BackgroundProcess. A port counts only when it accepts connections and its listening socket
 * belongs to that process, found through /proc/net/tcp and /proc/PID/fd. errors() gathers standard
 * output, standard error and every log file, for failure messages and for the "in use" check that
 * leads to another attempt on new ports.
 */
#include "tests/support/server_process.h"

#include "tests/support/ports.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace testing_support {

namespace {

// The inode of the socket listening on 127.0.0.1:port, from the system's table; empty when none.
std::string listeningInode(int port)
{
    char local[32];
    std::snprintf(local, sizeof local, "0100007F:%04X", static_cast<unsigned>(port));
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, address, remote, state, queues, timer, retransmits, uid, timeout, inode;
        // The inode is the tenth column; state 0A means listening.
        fields >> slot >> address >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
        if (address == local && state == "0A")
            return inode;
    }
    return {};
}

// Whether the process itself listens on the port: a port chosen free may be taken by a server another
// test process started at the same time, which would answer in place of this one.
bool listensOn(int pid, int port)
{
    const std::string inode = listeningInode(port);
    if (inode.empty())
        return false;
    std::error_code error;
    const std::string wanted = "socket:[" + inode + "]";
    // Each socket descriptor links to "socket:[inode]"; an unreadable folder, such as that of a
    // process already gone, leaves the loop empty and gives false.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
        if (std::filesystem::read_symlink(entry.path(), error).string() == wanted)
            return true;
    return false;
}

} // namespace

ServerProcess::ServerProcess(const std::string& name, const std::vector<std::string>& portNames,
                             const Configure& configure)
    : name_(name), dir_("kavo-" + name)
{
    // The servers drop root for their own user (www-data, proxy, nobody), which still writes its logs here.
    ::chmod(dir_.path().c_str(), 0777);
    std::filesystem::create_directories(dir_ / "logs");
    ::chmod((dir_ / "logs").c_str(), 0777);
    for (int attempt = 1;; ++attempt) {
        for (const std::string& port : portNames)
            ports_[port] = freePort();
        if (start(configure(ports_, dir_.path())))
            return;
        const std::string said = errors();
        if (attempt == 5 || said.find("in use") == std::string::npos)
            throw std::runtime_error(name_ + " did not start: " + said);
    }
}

ServerProcess::~ServerProcess() = default;

bool ServerProcess::start(const std::vector<std::string>& command)
{
    process_ = std::make_unique<BackgroundProcess>(command, dir_ / "stdout", dir_ / "stderr");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        bool ready = true;
        // Every port must be ready in the same round; && stops at the first that is not and skips
        // the /proc reads for the rest.
        for (const auto& [port, number] : ports_)
            ready = ready && accepts(number) && listensOn(process_->pid(), number);
        // running() is checked after the port checks, so a server that exited during them counts
        // as failed, not ready.
        if (ready && process_->running())
            return true;
        if (!process_->running())
            return false;
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error(name_ + " did not start within 30 s: " + errors());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::string ServerProcess::errors() const
{
    std::string said = readFile(dir_ / "stdout") + readFile(dir_ / "stderr");
    for (const auto& entry : std::filesystem::directory_iterator(dir_ / "logs"))
        said += readFile(entry.path());
    return said;
}

std::vector<std::string> ServerProcess::linesWith(const std::string& file, const std::string& text) const
{
    std::vector<std::string> lines;
    std::ifstream in(dir_ / file);
    for (std::string line; std::getline(in, line);)
        if (line.find(text) != std::string::npos)
            lines.push_back(line);
    return lines;
}

} // namespace testing_support
