// The canonical forms written by C14N and ExcC14N, checked against libxml2's canonicaliser (xmllint)
// wherever that applies: the digest of a signed assertion must be what a standard verifier computes.

#include "tests/support/case_names.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "xml/exc_c14n.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using namespace testing_support;

// Canonicalises the whole document: the empty first argument and pugi::format_raw are what every
// case here uses.
std::string excC14N(const std::string& text)
{
    xml::ExcC14N canonicaliser;
    canonicaliser.load(text);
    return canonicaliser.canonicalize("", pugi::format_raw);
}

// Same as excC14N but inclusive, so every namespace declaration in scope is written where it first
// appears.
std::string inclusiveC14N(const std::string& text)
{
    xml::C14N canonicaliser;
    canonicaliser.load(text);
    return canonicaliser.canonicalize("", pugi::format_raw);
}

// Writes the text to a fresh temporary file and returns xmllint's stdout. A non-zero exit is
// recorded as a failure, but the output is still returned, so the comparison that follows fails
// too.
std::string xmllint(const std::string& option, const std::string& text)
{
    TempDir dir;
    writeFile(dir / "input.xml", text);
    const ProcessResult result = runProcess({"xmllint", option, (dir / "input.xml").string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out;
}

// expected is compared byte for byte; compareWithXmllint also compares with xmllint --exc-c14n.
struct Case {
    const char* name;
    const char* input;
    const char* expected;
    // xmllint keeps comments in its canonical forms, so those cases are checked on the text alone.
    bool compareWithXmllint = true;
};

class ExclusiveCanonicalForm : public ::testing::TestWithParam<Case> {};

// The fixed text pins the expected form; the xmllint comparison proves it is the standard
// canonicaliser's form for the same input.
TEST_P(ExclusiveCanonicalForm, IsTheStandardText)
{
    const Case& c = GetParam();
    const std::string canonical = excC14N(c.input);
    EXPECT_EQ(canonical, c.expected);
    if (c.compareWithXmllint) {
        EXPECT_EQ(canonical, xmllint("--exc-c14n", c.input));
    }
}

// Attributes sort as namespace declarations first, then unprefixed ones by name, then prefixed
// ones by namespace URI and local name. In the sorting case this gives A, z, then b:y and b:z
// (urn:a), then a:x (urn:b).
INSTANTIATE_TEST_SUITE_P(
    Cases, ExclusiveCanonicalForm,
    ::testing::Values(
        Case{"assertion_attributes_in_canonical_order",
             R"(<Assertion Version="2.0" ID="_1" IssueInstant="2024-03-01T09:05:07Z" xmlns="urn:oasis:names:tc:SAML:2.0:assertion"/>)",
             R"(<Assertion xmlns="urn:oasis:names:tc:SAML:2.0:assertion" ID="_1" IssueInstant="2024-03-01T09:05:07Z" Version="2.0"></Assertion>)"},
        Case{"empty_element_gets_an_end_tag", R"(<Assertion xmlns="urn:a"><Subject/></Assertion>)",
             R"(<Assertion xmlns="urn:a"><Subject></Subject></Assertion>)"},
        Case{"comments_disappear", "<a><!-- note --><b>x</b><!--end--></a>", "<a><b>x</b></a>", false},
        Case{"repeated_default_namespace_dropped", R"(<a xmlns="urn:a"><b xmlns="urn:a"/></a>)",
             R"(<a xmlns="urn:a"><b></b></a>)"},
        Case{"different_default_namespace_kept", R"(<a xmlns="urn:a"><b xmlns="urn:b"/></a>)",
             R"(<a xmlns="urn:a"><b xmlns="urn:b"></b></a>)"},
        Case{"default_namespace_restored_below_a_different_one",
             R"(<a xmlns="urn:a"><b xmlns="urn:b"><c xmlns="urn:a"/></b></a>)",
             R"(<a xmlns="urn:a"><b xmlns="urn:b"><c xmlns="urn:a"></c></b></a>)"},
        Case{"literal_tab_and_line_feed_in_a_value_become_spaces", "<a v=\"x\ty\nz\"/>", R"(<a v="x y z"></a>)"},
        Case{"referenced_tab_line_feed_and_carriage_return_stay_references",
             R"(<a v="x&#9;y&#10;z&#13;"/>)", R"(<a v="x&#x9;y&#xA;z&#xD;"></a>)"},
        Case{"carriage_return_in_text_is_a_reference", "<a>x&#13;y\ttab</a>", "<a>x&#xD;y\ttab</a>"},
        Case{"empty_default_namespace_at_the_top_removed", R"(<a xmlns=""><b/></a>)", "<a><b></b></a>"},
        Case{"empty_default_namespace_under_a_default_kept", R"(<a xmlns="urn:a"><b xmlns=""><c/></b></a>)",
             R"(<a xmlns="urn:a"><b xmlns=""><c></c></b></a>)"},
        Case{"declaration_before_an_upper_case_attribute", R"(<p:e Attr="1" xmlns:p="urn:p"><p:c/></p:e>)",
             R"(<p:e xmlns:p="urn:p" Attr="1"><p:c></p:c></p:e>)"},
        Case{"declaration_before_y_and_z_attributes", R"(<p:e zeta="1" yes="2" xmlns:p="urn:p"/>)",
             R"(<p:e xmlns:p="urn:p" yes="2" zeta="1"></p:e>)"},
        Case{"prefixed_template_root", R"(<saml2:Assertion Version="2.0" xmlns:saml2="urn:oasis:names:tc:SAML:2.0:assertion" ID="_t" IssueInstant="2024-03-01T09:05:07Z"><saml2:Issuer>x</saml2:Issuer></saml2:Assertion>)",
             R"(<saml2:Assertion xmlns:saml2="urn:oasis:names:tc:SAML:2.0:assertion" ID="_t" IssueInstant="2024-03-01T09:05:07Z" Version="2.0"><saml2:Issuer>x</saml2:Issuer></saml2:Assertion>)"},
        Case{"unused_prefixed_declarations_dropped", R"(<a xmlns:u="urn:u" xmlns:v="urn:v"><b/></a>)", "<a><b></b></a>"},
        Case{"declaration_moves_down_to_the_elements_using_it",
             R"(<r Attr="1" xmlns:p="urn:p" xmlns:xs="urn:xs"><p:a/><b p:type="xs:string"/></r>)",
             R"(<r Attr="1"><p:a xmlns:p="urn:p"></p:a><b xmlns:p="urn:p" p:type="xs:string"></b></r>)"},
        Case{"unused_default_namespace_of_a_prefixed_element_dropped",
             R"(<ds:S xmlns="urn:d" xmlns:ds="urn:ds"><ds:X/><Y/></ds:S>)",
             R"(<ds:S xmlns:ds="urn:ds"><ds:X></ds:X><Y xmlns="urn:d"></Y></ds:S>)"},
        Case{"prefixed_attributes_by_namespace_uri_then_local_name",
             R"(<e xmlns:b="urn:a" xmlns:a="urn:b" a:x="1" b:z="2" b:y="3" z="4" A="5"/>)",
             R"(<e xmlns:a="urn:b" xmlns:b="urn:a" A="5" z="4" b:y="3" b:z="2" a:x="1"></e>)"},
        Case{"xml_prefix_needs_no_declaration", R"(<a xml:lang="fr" b="1"/>)", R"(<a b="1" xml:lang="fr"></a>)"},
        Case{"names_with_hyphens_and_dots", R"(<saml-p:R data-x="1" xmlns:saml-p="urn:p" saml-p:v.2="2"/>)",
             R"(<saml-p:R xmlns:saml-p="urn:p" data-x="1" saml-p:v.2="2"></saml-p:R>)"},
        Case{"cdata_written_as_text_escaped_once", "<a><![CDATA[<x & \"y\">]]></a>",
             "<a>&lt;x &amp; \"y\"&gt;</a>"},
        Case{"cdata_between_texts", "<a>1<![CDATA[<2>]]>3</a>", "<a>1&lt;2&gt;3</a>"},
        Case{"escapes_of_values_and_texts", R"(<a v="&lt;&gt;&amp;&quot;'">&lt;&gt;&amp;"'</a>)",
             R"(<a v="&lt;>&amp;&quot;'">&lt;&gt;&amp;"'</a>)"},
        Case{"whitespace_between_elements_kept", "<a>\n  <b> x </b>\r\n\t<c/>\n</a>",
             "<a>\n  <b> x </b>\n\t<c></c>\n</a>"},
        Case{"line_breaks_in_values_and_texts", "<a v=\"1\r\n2\r3\">x\r\ny\rz</a>", "<a v=\"1 2 3\">x\ny\nz</a>"},
        Case{"non_ascii_text_unchanged", "<a v=\"\xc3\xa9\">\xc3\xbc\xe2\x82\xac</a>",
             "<a v=\"\xc3\xa9\">\xc3\xbc\xe2\x82\xac</a>"}),
    caseName);

class InclusiveCanonicalForm : public ::testing::TestWithParam<Case> {};

// Unlike the exclusive cases, every inclusive case is also compared with xmllint --c14n, since
// none of them has comments.
TEST_P(InclusiveCanonicalForm, IsTheStandardText)
{
    const Case& c = GetParam();
    const std::string canonical = inclusiveC14N(c.input);
    EXPECT_EQ(canonical, c.expected);
    EXPECT_EQ(canonical, xmllint("--c14n", c.input));
}

// Inclusive C14N keeps unused declarations but drops one repeating an ancestor's prefix and URI,
// as b's xmlns:u shows; an empty default under a non-empty one is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, InclusiveCanonicalForm,
    ::testing::Values(
        Case{"unused_declarations_kept", R"(<a xmlns:u="urn:u" Attr="1"><b xmlns:u="urn:u"/></a>)",
             R"(<a xmlns:u="urn:u" Attr="1"><b></b></a>)"},
        Case{"empty_default_namespace", R"(<a xmlns="urn:a" xmlns:z="urn:z"><b xmlns=""/></a>)",
             R"(<a xmlns="urn:a" xmlns:z="urn:z"><b xmlns=""></b></a>)"}),
    caseName);

// The constructor argument is a limit. The three prefixed levels fit within 3 but not within 2,
// where canonicalize throws std::length_error "list too long"; the unprefixed d adds nothing.
TEST(NamespaceStack, FailsPastItsLimit)
{
    const std::string nested = R"(<p:a xmlns:p="urn:1"><q:b xmlns:q="urn:2"><r:c xmlns:r="urn:3"><d/></r:c></q:b></p:a>)";
    xml::ExcC14N three(3);
    three.load(nested);
    EXPECT_NO_THROW(three.canonicalize("", pugi::format_raw));

    xml::ExcC14N two(2);
    two.load(nested);
    try {
        two.canonicalize("", pugi::format_raw);
        // Reaching this line means canonicalize returned without throwing.
        FAIL() << "no length_error";
    } catch (const std::length_error& e) {
        EXPECT_STREQ(e.what(), "list too long");
    }
}

TEST(ExclusiveCanonicalForm, DeepDocumentsDoNotExhaustTheStack)
{
    // The canonicaliser must finish at this depth without crashing; only both ends of the output
    // are checked, not the whole text.
    constexpr int kDepth = 200000;
    std::string text;
    for (int i = 0; i < kDepth; ++i)
        text += "<p:e xmlns:p=\"urn:" + std::to_string(i % 2) + "\">";
    for (int i = 0; i < kDepth; ++i)
        text += "</p:e>";
    const std::string canonical = excC14N(text);
    EXPECT_TRUE(canonical.starts_with(R"(<p:e xmlns:p="urn:0"><p:e xmlns:p="urn:1"><p:e xmlns:p="urn:0">)"));
    EXPECT_TRUE(canonical.ends_with("</p:e></p:e>"));
}

// Each level declares a prefix of its own: no declaration is redundant, and none may cost a walk up the
// whole document.
TEST(ExclusiveCanonicalForm, DeepDistinctDeclarationsAreAllKept)
{
    // Each level adds a new prefix p<i>, and inclusive C14N writes each one only on the element
    // that declares it.
    constexpr int kDepth = 100000;
    std::string text;
    for (int i = 0; i < kDepth; ++i)
        text += "<a xmlns:p" + std::to_string(i) + "=\"u" + std::to_string(i) + "\">";
    for (int i = 0; i < kDepth; ++i)
        text += "</a>";
    xml::C14N inclusive;
    inclusive.load(text);
    const std::string canonical = inclusive.canonicalize("", pugi::format_raw);
    EXPECT_TRUE(canonical.starts_with(R"(<a xmlns:p0="u0"><a xmlns:p1="u1">)"));
    // The innermost element, i = 99999, has no children, so it closes at once after its own
    // declaration.
    EXPECT_NE(canonical.find(R"(<a xmlns:p99999="u99999"></a>)"), std::string::npos);
    EXPECT_TRUE(canonical.ends_with("</a></a>"));
}

TEST(ExclusiveCanonicalForm, TextThatDoesNotParseGivesWhatWasRead)
{
    // On input cut off mid-tag, the canonicaliser writes what pugixml read: the open c and a are
    // closed. Empty input gives empty output.
    EXPECT_EQ(excC14N("<a><b>x</b><c"), "<a><b>x</b><c></c></a>");
    EXPECT_EQ(excC14N(""), "");
}

} // namespace
