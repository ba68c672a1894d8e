/*
 * Checks the exact text of the plug-in's answers in three groups that share one test: status
 * answers and HandJson objects built by hand, the "err:" error texts, and answers built as
 * Json::Value and then compacted. Each case's text is built when the suite is instantiated, so the
 * test body only compares it with the expected literal, byte for byte.
 */
#include "core/answers.h"
#include "core/plugin_exception.h"
#include "tests/support/case_names.h"
#include "tests/support/json_text.h"

#include <gtest/gtest.h>

namespace {

using testing_support::caseName;

using testing_support::compact;

// The text is built at instantiation, so a builder that throws fails before any test runs rather
// than inside one case.
struct AnswerCase {
    const char* name;
    std::string text;
    const char* expected;
};

class HandBuiltAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(HandBuiltAnswers, AreWrittenExactly)
{
    EXPECT_EQ(GetParam().text, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Standard, HandBuiltAnswers,
    ::testing::Values(AnswerCase{"ok", answers::ok(), R"({"status":"ok"})"},
                      AnswerCase{"ok_integer", answers::okResult(std::uint16_t{3}), R"({"status":"ok","result":3})"},
                      AnswerCase{"ok_object", answers::okResult(R"({"etat_carte":1})"),
                                 R"({"status":"ok","result":{"etat_carte":1}})"},
                      AnswerCase{"error_unsigned", answers::error(65535, 1),
                                 R"({"status":"error","return_code":65535,"error_code":1})"},
                      AnswerCase{"error_from_minus_one",
                                 answers::error(static_cast<std::uint16_t>(-1), static_cast<std::uint16_t>(-2)),
                                 R"({"status":"error","return_code":65535,"error_code":65534})"},
                      AnswerCase{"warn", answers::warn(104, 0, R"({"xml_b64":"QQ=="})"),
                                 R"({"status":"warn","return_code":104,"error_code":0,"result":{"xml_b64":"QQ=="}})"},
                      AnswerCase{"cps_control_error", answers::cpsControlError(5, 6, -1),
                                 R"({"status":"error","return_code":5,"error_code":6,"present_pin_code":-1})"},
                      AnswerCase{"member_order_kept", HandJson().text("z", "1").integer("a", std::int32_t{-2}).str(),
                                 R"({"z":"1","a":-2})"},
                      AnswerCase{"quote_backslash_and_controls_escaped",
                                 HandJson().text("t", "a\"b\\c/\td\n\x01\x1f").str(),
                                 R"({"t":"a\"b\\c/\td\n\u0001\u001f"})"},
                      AnswerCase{"other_characters_as_they_are", HandJson().text("t", "Libell\xc3\xa9 <&> \x7f").str(),
                                 "{\"t\":\"Libell\xc3\xa9 <&> \x7f\"}"},
                      AnswerCase{"empty_object", HandJson().str(), "{}"}),
    caseName);

// An error text is "err:" followed by an object whose code member is present only when a code is
// passed, and may be negative. Only the backslash and the quote are escaped: R"(a\")" becomes
// a\\\", while a newline stays a raw line break inside the string.
INSTANTIATE_TEST_SUITE_P(
    ErrorTexts, HandBuiltAnswers,
    ::testing::Values(
        AnswerCase{"message_only", answers::errorText("Carte absente"), R"(err:{"message":"Carte absente"})"},
        AnswerCase{"with_code", answers::errorText("Code PIN incorrect.", 160),
                   R"(err:{"message":"Code PIN incorrect.","code":160})"},
        AnswerCase{"negative_code", answers::errorText("Standard Exception.", -42),
                   R"(err:{"message":"Standard Exception.","code":-42})"},
        AnswerCase{"backslash_doubled_quote_escaped", answers::errorText(R"(C:\dir "x")"),
                   R"(err:{"message":"C:\\dir \"x\""})"},
        AnswerCase{"backslash_before_quote", answers::errorText(R"(a\")"), R"(err:{"message":"a\\\""})"},
        AnswerCase{"line_break_kept", answers::errorText("ligne 1\nligne 2"), "err:{\"message\":\"ligne 1\nligne 2\"}"},
        AnswerCase{"utf8_untouched", answers::errorText("Session cryptographique non initialisée."),
                   R"(err:{"message":"Session cryptographique non initialisée."})"}),
    caseName);

// These answers pass through compact, and their members come out in name order, so "result"
// precedes "status". An empty error text becomes "Unknown exception". A PluginException becomes an
// object holding its code and its what text.
INSTANTIATE_TEST_SUITE_P(
    LibraryBuilt, HandBuiltAnswers,
    ::testing::Values(AnswerCase{"status", compact(answers::json::status("warn")), R"({"status":"warn"})"},
                      AnswerCase{"ok_result", compact(answers::json::ok(true)), R"({"result":true,"status":"ok"})"},
                      AnswerCase{"error_text", compact(answers::json::error("Certificate not found")),
                                 R"({"error":"Certificate not found","status":"error"})"},
                      AnswerCase{"error_without_message", compact(answers::json::error("")),
                                 R"({"error":"Unknown exception","status":"error"})"},
                      AnswerCase{"error_of_plugin_exception",
                                 compact(answers::json::error(PluginException("Carte Vitale absente", 3))),
                                 R"({"error":{"code":3,"what":"Carte Vitale absente"},"status":"error"})"}),
    caseName);

} // namespace
