/*
 * Linux gives no system proxy: the lookup answers none for any argument.
 */
#include "platform/system_proxy.h"

namespace platform {

std::optional<SystemProxy> systemProxy(const std::string&) { return std::nullopt; }

} // namespace platform
