#pragma once
// A server program no one here wrote (Apache httpd, squid, tinyproxy), run by a test in a folder of its
// own on ports chosen free at run time, and stopped with the test process. A port chosen free may be taken
// by another test process before the server binds it: the server then stops, and is started again on
// other ports.

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

class ServerProcess {
public:
    using Ports = std::map<std::string, int>;
    // Writes the server's configuration for these ports into the folder and answers its command line.
    using Configure = std::function<std::vector<std::string>(const Ports& ports, const std::filesystem::path& folder)>;

    // Started and ready (every port accepts) when it returns; throws with the server's own words when it
    // does not start within 30 s.
    ServerProcess(const std::string& name, const std::vector<std::string>& portNames, const Configure& configure);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int port(const std::string& name) const { return ports_.at(name); }
    const std::filesystem::path& folder() const { return dir_.path(); }
    // The lines of a file of its folder (a log) that hold the text.
    std::vector<std::string> linesWith(const std::string& file, const std::string& text) const;

private:
    bool start(const std::vector<std::string>& command); // false when it stopped before binding its ports
    std::string errors() const;

    std::string name_;
    TempDir dir_;
    Ports ports_;
    std::unique_ptr<BackgroundProcess> process_;
};

} // namespace testing_support
