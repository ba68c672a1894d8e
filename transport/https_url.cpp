/*
 * Checks for an https scheme without regard to case and words the French refusal of any other URL.
 */
#include "transport/https_url.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace transport {

bool isHttpsUrl(std::string_view url)
{
    constexpr std::string_view kScheme = "https://";
    return url.size() > kScheme.size() &&
           std::equal(kScheme.begin(), kScheme.end(), url.begin(), [](char expected, char given) {
               return expected == std::tolower(static_cast<unsigned char>(given));
           });
}

std::string notHttpsText(std::string_view url)
{
    return fmt::format("L'adresse du web service doit commencer par https:// : {} est refusée.", url);
}

} // namespace transport
