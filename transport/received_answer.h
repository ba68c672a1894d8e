#pragma once
// What a finished transfer gives the host, judged apart from libcurl's handle: only a whole answer within
// its limits, from the insurer, is one. A body or headers past their limit, a transfer that failed or
// ended early (even with part of a body), a compressed body whose stream stops short, one that inflates
// past its limit, and an answer outside 2xx that is no SOAP envelope are refused; a body that only claims
// to be compressed is kept as it came.

#include "transport/bounded_text.h"
#include "transport/transfer_failure.h"

#include <cstddef>
#include <optional>
#include <string>

namespace transport {

// Replaces the body with its inflated text when the headers announce gzip or deflate. Answers the inflate
// failure when the body does not inflate (it is then kept as received), none otherwise. Throws
// PluginException (code -1) with the texts below: "La reponse du web service est vide : CAUSE." when no
// body came.
std::optional<std::string> finishAnswer(const TransferOutcome& transfer, const BoundedText& headers, BoundedText& body,
                                        std::size_t inflatedLimit);

std::string emptyAnswerText(const std::string& cause);
std::string answerTooLargeText(std::size_t limit);
std::string headersTooLargeText(std::size_t limit);
std::string incompleteAnswerText(const std::string& cause);
std::string inflatedTooLargeText(std::size_t limit);

// libcurl's own bound of one header line, which comes before the client's bound of all of them.
inline constexpr std::size_t kLibcurlHeaderLineBytes = 100 * 1024;

} // namespace transport
