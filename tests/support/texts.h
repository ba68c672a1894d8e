#pragma once
// Small text helpers shared by the end-to-end tests: expected error answers, log line counts, JSON in one line.

#include "tests/support/json_text.h"

#include <algorithm>
#include <string>
#include <vector>

namespace testing_support {

// The "err:" answer of a failure without code, and of a card failure with its code.
inline std::string errorText(const std::string& message) { return R"(err:{"message":")" + message + R"("})"; }

inline std::string errorText(const std::string& message, int code)
{
    return R"(err:{"message":")" + message + R"(","code":)" + std::to_string(code) + "}";
}

inline size_t count(const std::vector<std::string>& lines, const std::string& text)
{
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), text));
}

} // namespace testing_support
