/*
 * Runs nginx as a TLS front of the card insurer. The constructor picks three ports, writes a
 * configuration into a temporary folder and starts nginx, trying new ports when a bind collides.
 * The configuration has one server per TLS variant, each proxying to the insurer, and logs each
 * request's connection number so connections() can tell which requests shared a connection.
 * insurerBehindNginx keeps one instance per process, built on first use.
 */
#include "tests/support/nginx.h"

#include "tests/support/insurer.h"
#include "tests/support/ports.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace testing_support {

namespace {

// One server block: the port, the insurer's certificate chain and key, the allowed protocols,
// extra directives (the mutual server's client-certificate check), and a proxy to the insurer that
// does not verify the insurer's certificate.
std::string server(int port, const std::string& protocols, const std::string& extra)
{
    const auto pki = insurerPki();
    return "    server {\n"
           "        listen 127.0.0.1:" + std::to_string(port) + " ssl;\n"
           "        ssl_certificate " + (pki / "server-chain.pem").string() + ";\n"
           "        ssl_certificate_key " + (pki / "server.key").string() + ";\n"
           "        ssl_protocols " + protocols + ";\n" + extra +
           "        location / {\n"
           "            proxy_pass https://" + cardInsurer().address() + ";\n"
           "            proxy_ssl_verify off;\n"
           "            proxy_http_version 1.1;\n"
           "        }\n"
           "    }\n";
}

} // namespace

// The ports are free when chosen, but another test process may take one before nginx binds it: nginx then
// stops, and is started again on other ports. Its pid file is written once every port is bound.
Nginx::Nginx() : dir_("kavo-nginx")
{
    std::filesystem::create_directories(dir_ / "logs");
    // Up to five attempts; only "Address already in use" in nginx's standard error or error log
    // leads to another, and any other failure throws at once.
    for (int attempt = 1;; ++attempt) {
        for (const char* name : {"tls12", "tls13", "mutual"})
            ports_[name] = freePort();
        writeConfig();
        if (start())
            return;
        const std::string errors = readFile(dir_ / "stderr") + readFile(dir_ / "logs" / "error.log");
        if (attempt == 5 || errors.find("Address already in use") == std::string::npos)
            throw std::runtime_error("nginx did not start: " + errors);
    }
}

void Nginx::writeConfig() const
{
    const std::string prefix = dir_.path().string();
    std::ostringstream config;
    // Every path nginx writes (pid, logs, temporary folders) lies in this test's folder, and
    // $connection comes first on each access-log line for connections() to cut out.
    config << "worker_processes 1;\n"
           << "user root;\n"
           << "pid " << prefix << "/nginx.pid;\n"
           << "error_log " << prefix << "/logs/error.log;\n"
           << "events { worker_connections 64; }\n"
           << "http {\n"
           << "    log_format connections '$connection $connection_requests $request_uri $status';\n"
           << "    access_log " << prefix << "/logs/access.log connections;\n"
           << "    client_body_temp_path " << prefix << "/body;\n"
           << "    proxy_temp_path " << prefix << "/proxy;\n"
           << "    fastcgi_temp_path " << prefix << "/fastcgi;\n"
           << "    uwsgi_temp_path " << prefix << "/uwsgi;\n"
           << "    scgi_temp_path " << prefix << "/scgi;\n"
           << "    keepalive_timeout 60s;\n"
           << "    keepalive_requests 1000;\n"
           << "    gzip on;\n"
           << "    gzip_proxied any;\n"
           << "    gzip_min_length 0;\n"
           << "    gzip_types application/soap+xml text/xml application/xml;\n"
           << server(ports_.at("tls12"), "TLSv1.2", "")
           << server(ports_.at("tls13"), "TLSv1.3", "")
           << server(ports_.at("mutual"), "TLSv1.2 TLSv1.3",
                     "        ssl_verify_client on;\n        ssl_client_certificate " +
                         (insurerPki() / "client-ca.pem").string() + ";\n")
           << "}\n";
    writeFile(dir_ / "nginx.conf", config.str());
}

bool Nginx::start()
{
    const std::string prefix = dir_.path().string();
    // A pid file left by an earlier attempt is removed first, because its appearance is the sign
    // that this start bound every port.
    std::filesystem::remove(dir_ / "nginx.pid");
    process_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{"nginx", "-p", prefix, "-c", (dir_ / "nginx.conf").string(), "-g", "daemon off;"},
        dir_ / "stdout", dir_ / "stderr");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // If nginx exits before writing the pid file, start answers false so the constructor can look
    // for a port clash; if it neither exits nor writes the file within 20 s, start throws.
    while (!std::filesystem::exists(dir_ / "nginx.pid")) {
        if (!process_->running())
            return false;
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("nginx did not start within 20 s: " + readFile(dir_ / "stderr"));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (const auto& [name, port] : ports_)
        if (!accepts(port))
            throw std::runtime_error("nginx does not accept on its " + name + " port");
    return true;
}

Nginx::~Nginx() = default;

std::string Nginx::lpsUrl(const std::string& query, const std::string& server) const
{
    return "https://127.0.0.1:" + std::to_string(ports_.at(server)) + "/lps?" + query;
}

std::vector<std::string> Nginx::connections(const std::string& marker) const
{
    std::vector<std::string> numbers;
    std::ifstream in(dir_ / "logs" / "access.log");
    // The text before the first space is the line's $connection, by the log_format above; requests
    // with one number came over one kept-alive connection.
    for (std::string line; std::getline(in, line);)
        if (line.find(marker) != std::string::npos)
            numbers.push_back(line.substr(0, line.find(' ')));
    return numbers;
}

Nginx& insurerBehindNginx()
{
    // A function-local static: built at the first call and destroyed at process exit, when the
    // BackgroundProcess destructor stops nginx.
    static Nginx nginx;
    return nginx;
}

} // namespace testing_support
