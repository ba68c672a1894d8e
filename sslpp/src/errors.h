#pragma once
// OpenSSL's per-thread error queue.

#include <string>
#include <vector>

namespace sslpp {

// The texts of the queued errors, oldest first; the queue is left empty.
std::vector<std::string> takeErrors();

} // namespace sslpp
