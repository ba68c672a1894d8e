#pragma once

namespace platform {

// Sets the process locale, all categories, to the user's default.
void useUserDefaultLocale();

} // namespace platform
