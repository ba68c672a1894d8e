/*
 * Empties OpenSSL's error queue for the calling thread into readable texts.
 */
#include "sslpp/src/errors.h"

#include <openssl/err.h>

namespace sslpp {

std::vector<std::string> takeErrors()
{
    std::vector<std::string> texts;
    while (const unsigned long code = ERR_get_error()) {
        char text[256];
        // ERR_error_string_n cuts a longer text to fit the 256-byte buffer and always ends it with
        // a null.
        ERR_error_string_n(code, text, sizeof text);
        texts.emplace_back(text);
    }
    return texts;
}

} // namespace sslpp
