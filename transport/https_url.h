#pragma once
// The insurer is reached over HTTPS only: the request carries the signed assertion and the patient's data,
// and its answer is acted upon. Any other scheme (http://, file://, a URL without one, which libcurl
// would send as http://) is refused before anything leaves.

#include <string>
#include <string_view>

namespace transport {

// Whether the URL begins with "https://" (the scheme in any case, as libcurl reads it).
bool isHttpsUrl(std::string_view url);

// The failure of a request to a URL that is not https: the text names the URL.
std::string notHttpsText(std::string_view url);

} // namespace transport
