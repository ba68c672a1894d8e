#pragma once
// Small text helpers shared by the tests: expected error answers, log line counts, JSON read and written in one
// line.

#include "tests/support/json_text.h"

#include <json/reader.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// The "err:" answer of a failure without code, and of a card failure with its code.
inline std::string errorText(const std::string& message) { return R"(err:{"message":")" + message + R"("})"; }

inline std::string errorText(const std::string& message, int code)
{
    return R"(err:{"message":")" + message + R"(","code":)" + std::to_string(code) + "}";
}

// Whether `word` stands alone in `text`: not inside a longer run of letters, digits or the characters of
// Base64 texts and identifiers, where four digits such as a test code turn up by chance.
inline bool containsWord(const std::string& text, const std::string& word)
{
    const auto partOfToken = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) ||
               std::string_view("+/-_.").find(c) != std::string_view::npos;
    };
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const bool startsAlone = at == 0 || !partOfToken(text[at - 1]);
        const bool endsAlone = at + word.size() == text.size() || !partOfToken(text[at + word.size()]);
        if (startsAlone && endsAlone)
            return true;
    }
    return false;
}

// "signed" for an answer holding a signed assertion (commands 10, 11, 14), the answer itself otherwise.
inline std::string assertionOutcome(const std::optional<std::string>& answer)
{
    if (answer && !answer->starts_with("err:") && answer->find("<SignatureValue>") != std::string::npos)
        return "signed";
    return answer.value_or("(no answer)");
}

inline size_t count(const std::vector<std::string>& lines, const std::string& text)
{
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), text));
}

// A JSON text the test wrote itself; fails loudly when it is not JSON.
inline Json::Value parseJson(const std::string& text)
{
    Json::Value value;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors))
        throw std::runtime_error("not JSON (" + errors + "): " + text);
    return value;
}

} // namespace testing_support
