#pragma once
// nginx (Debian's package) in front of the local insurer, as a production server would be: its own prefix,
// configuration, pid file and logs in a folder of the test's, on 127.0.0.1, started on first use in a test
// process and stopped at its exit. It speaks TLS 1.2 or 1.3 (one server each), asks for a client
// certificate on a third, keeps connections alive, and gzips its answers (so they come chunked).

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

class Nginx {
public:
    Nginx();
    ~Nginx();

    // "https://127.0.0.1:PORT/lps?QUERY" on a server: "tls12", "tls13" or "mutual".
    std::string lpsUrl(const std::string& query, const std::string& server = "tls13") const;
    // The connection numbers ($connection) of the requests whose URL holds the marker, from the access log.
    std::vector<std::string> connections(const std::string& marker) const;

private:
    void writeConfig() const;
    bool start(); // false when nginx stopped before binding its ports

    TempDir dir_;
    std::map<std::string, int> ports_;
    std::unique_ptr<BackgroundProcess> process_;
};

// The nginx of this test process, in front of cardInsurer().
Nginx& insurerBehindNginx();

} // namespace testing_support
