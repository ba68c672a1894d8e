/*
 * setlocale with an empty name takes every category from the environment's locale variables.
 */
#include "platform/locale.h"

#include <clocale>

namespace platform {

void useUserDefaultLocale() { std::setlocale(LC_ALL, ""); }

} // namespace platform
