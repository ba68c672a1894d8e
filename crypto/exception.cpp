/*
 * Writes a cryptographic-layer failure to the error log: a fixed header, its message, then its
 * code.
 */
#include "crypto/exception.h"

#include "log/logger.h"

namespace crypto {

void Exception::log() const
{
    logger::error("Cryptolib Exception.");
    logger::error("Message : {}", message_);
    logger::error("Code : {}", fmt::format("{}(0x{:x})", code_, static_cast<std::uint32_t>(code_)));
}

} // namespace crypto
