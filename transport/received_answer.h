#pragma once
// What a finished transfer gives the host, judged apart from libcurl's handle: only a whole answer within
// its limits is one. A body past its limit, a transfer that failed or ended early (even with part of a
// body), and a gzip body that inflates past its limit are refused; a body that only claims to be gzip is
// kept as it came.

#include "transport/bounded_text.h"

#include <curl/curl.h>

#include <cstddef>
#include <optional>
#include <string>

namespace transport {

// Replaces the body with its inflated text when the headers announce gzip. Answers the inflate failure
// when the body does not inflate (it is then kept as received), none otherwise. Throws PluginException
// (code -1): "La reponse du web service est vide" when no body came, and the texts of
// answerTooLargeText, incompleteAnswerText and inflatedTooLargeText.
std::optional<std::string> finishAnswer(CURLcode result, const BoundedText& headers, BoundedText& body,
                                        std::size_t inflatedLimit);

std::string answerTooLargeText(std::size_t limit);
std::string incompleteAnswerText(CURLcode result);
std::string inflatedTooLargeText(std::size_t limit);

} // namespace transport
