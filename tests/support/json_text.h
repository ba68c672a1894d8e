#pragma once
// JSON written on one line, as the harness script and the tests' expected answers write it.

#include <json/value.h>

#include <string>

namespace testing_support {

// The value without indentation or line breaks, UTF-8 left as it is.
std::string compact(const Json::Value& value);

} // namespace testing_support
