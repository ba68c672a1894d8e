#pragma once
// One call into the card library, between its two DEBUG lines "<function> begin." and "<function> end.".

#include "crypto/pkcs11_types.h"
#include "log/logger.h"

#include <utility>

namespace crypto {

template <typename Function, typename... Args>
pkcs11::CK_RV callLibrary(const char* name, Function function, Args&&... args)
{
    logger::debug("{} begin.", name);
    // A library that leaves a slot of its function list empty does not support that function.
    const pkcs11::CK_RV rv =
        function ? function(std::forward<Args>(args)...) : pkcs11::CKR_FUNCTION_NOT_SUPPORTED;
    logger::debug("{} end.", name);
    return rv;
}

} // namespace crypto
