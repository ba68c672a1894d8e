#include "utils/secret.h"

#include <openssl/crypto.h>

namespace utils {

void wipe(void* data, std::size_t size) { OPENSSL_cleanse(data, size); }

void wipe(std::string& text) { wipe(text.data(), text.size()); }

} // namespace utils
