#pragma once
// The HRI answer as JSON text the way command 5 first wrote it (the JSON library's values and default
// stream writer), the reference for the plug-in's own writer.

#include <string>
#include <string_view>

namespace testing_support {

// The text, or the converter's std::runtime_error for a fault or a missing element.
std::string referenceHriJson(std::string_view answer);

} // namespace testing_support
