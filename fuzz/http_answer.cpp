// An insurer's answer off the wire (status line, headers, a body whole, chunked, cut short, gzip or deflate
// with its stream whole or cut, a status outside 2xx), read by libcurl as the client reads it, into the
// client's bounded texts, then judged as the client judges a finished transfer, and a body it keeps as
// commands 5 and 15 judge it: refused unless well-formed XML in UTF-8, a refusal libxml2 must share (bytes
// that are no UTF-8 among the seeds). libcurl reaches a listening socket of this process (an abstract Unix
// socket: no network, no file); once it is connected, the answer and the end of the stream are written on
// the accepted side before libcurl sends its request, so no thread is needed.
#include "fuzz/target.h"

#include "core/plugin_exception.h"
#include "teleservice/answer_check.h"
#include "tests/support/xml_oracle.h"
#include "transport/bounded_text.h"
#include "transport/received_answer.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>

namespace {

// The whole answer is written at once: it must fit the socket's buffer.
constexpr std::size_t kLargestAnswer = 64 * 1024;
// Small limits, so that inputs reach them.
constexpr std::size_t kHeaderLimit = 4 * 1024;
constexpr std::size_t kBodyLimit = 16 * 1024;
constexpr std::size_t kInflatedLimit = 64 * 1024;

// The server's listening socket, made once for the process.
class Listener {
public:
    Listener() : name_("kavo-fuzz-http-" + std::to_string(::getpid()))
    {
        socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // An abstract name: a leading NUL byte, then the name.
        std::memcpy(address.sun_path + 1, name_.data(), name_.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name_.size());
        if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(socket_, 4) != 0)
            throw std::runtime_error("fuzz: no listening socket");
    }
    const std::string& name() const { return name_; }
    int accept() const { return ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC); }

private:
    std::string name_;
    int socket_ = -1;
};

const Listener& listener()
{
    static const Listener made;
    return made;
}

// The server's side of one exchange: the answer to write once libcurl is connected.
struct Server {
    std::span<const std::uint8_t> answer;
    int socket = -1;

    ~Server()
    {
        if (socket >= 0)
            ::close(socket);
    }
};

bool writeAll(int socket, std::span<const std::uint8_t> data)
{
    while (!data.empty()) {
        const ssize_t written = ::write(socket, data.data(), data.size());
        if (written <= 0)
            return false;
        data = data.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

int answerOnceConnected(void* server, char*, char*, int, int)
{
    auto& side = *static_cast<Server*>(server);
    side.socket = listener().accept();
    const bool sent = side.socket >= 0 && writeAll(side.socket, side.answer) && ::shutdown(side.socket, SHUT_WR) == 0;
    return sent ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
}

transport::TransferOutcome receive(Server& server, transport::BoundedText& headers, transport::BoundedText& body)
{
    transport::TransferOutcome outcome;
    outcome.server = "localhost";
    CURL* handle = curl_easy_init();
    if (!handle) {
        outcome.result = CURLE_FAILED_INIT;
        return outcome;
    }
    std::array<char, CURL_ERROR_SIZE> error{};
    curl_easy_setopt(handle, CURLOPT_URL, "http://localhost/lps");
    curl_easy_setopt(handle, CURLOPT_ABSTRACT_UNIX_SOCKET, listener().name().c_str());
    curl_easy_setopt(handle, CURLOPT_PREREQFUNCTION, answerOnceConnected);
    curl_easy_setopt(handle, CURLOPT_PREREQDATA, &server);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, transport::appendBounded);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &headers);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, 2000L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error.data());
    outcome.result = curl_easy_perform(handle);
    outcome.detail = error.data();
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &outcome.status);
    curl_easy_getinfo(handle, CURLINFO_OS_ERRNO, &outcome.osError);
    curl_easy_cleanup(handle);
    return outcome;
}

} // namespace

KAVO_FUZZ_TARGET("http_answer")(const std::uint8_t* data, std::size_t size)
{
    if (size > kLargestAnswer)
        return 0;
    Server server{{data, size}};
    transport::BoundedText headers;
    transport::BoundedText body;
    headers.reset(kHeaderLimit);
    body.reset(kBodyLimit);
    const transport::TransferOutcome outcome = receive(server, headers, body);
    try {
        (void)transport::finishAnswer(outcome, headers, body, kInflatedLimit);
    } catch (const PluginException&) {
        // An empty, cut short, oversized or foreign answer: the command's error.
        return 0;
    }
    bool refused = false;
    try {
        teleservice::checkAnswer(body.text);
    } catch (const PluginException&) {
        refused = true;
    }
    if (refused ? !testing_support::refusalAgrees(body.text) : !testing_support::libxml2WellFormed(body.text)) {
        std::fprintf(stderr, "http_answer: the answer was %s, libxml2 says otherwise\n%s\n",
                     refused ? "refused" : "accepted", body.text.c_str());
        std::abort();
    }
    return 0;
}
