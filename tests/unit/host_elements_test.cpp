// The host's elements merged into the plug-in's own assertion (command 10).

#include "assertion/host_elements.h"
#include "tests/support/case_names.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using testing_support::caseName;

// The root the host's elements are merged into, with the SAML assertion namespace as default and
// ID "_1". Its start tag must come out unchanged after the merge.
constexpr const char* kAssertionStart = R"(<Assertion xmlns="urn:oasis:names:tc:SAML:2.0:assertion" ID="_1">)";
constexpr const char* kIssuer = "<Issuer>I</Issuer>";

struct MergeCase {
    const char* name;
    std::string hostText;
    // The assertion's content after the Issuer.
    std::string after;
};

using testing_support::PrintTo;

class Merge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(Merge, IntoTheOwnAssertion)
{
    pugi::xml_document document;
    // The own assertion holds an Issuer and then a Subject. Every case's expected output starts
    // after the Issuer, so nothing may be inserted before it.
    const std::string own = std::string(kAssertionStart) + kIssuer + "<Subject><NameID>N</NameID></Subject></Assertion>";
    ASSERT_TRUE(document.load_string(own.c_str()));
    assertion::mergeHostElements(document.document_element(), GetParam().hostText);
    std::ostringstream out;
    // Saved raw with no declaration, so the output has no added indentation or newlines and can be
    // compared as an exact string.
    document.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    EXPECT_EQ(out.str(), std::string(kAssertionStart) + kIssuer + GetParam().after + "</Assertion>");
}

const std::string kSubject = "<Subject><NameID>N</NameID></Subject>";

// Traces: a host element named like a child of the own root gives that child its children,
// including text, and its own attributes are dropped. A new name is appended whole at the end, and
// a later element of the same name joins its children to that copy without its attributes. A root
// prefix declaration goes only onto copies that use it. Another root or empty text adds nothing,
// and unclosed text merges what was parsed.
INSTANTIATE_TEST_SUITE_P(
    Cases, Merge,
    ::testing::Values(
        MergeCase{"same_name_gives_its_children",
                  R"(<Assertion><Subject Ignored="1"><SubjectConfirmation Method="m"/>t</Subject></Assertion>)",
                  R"(<Subject><NameID>N</NameID><SubjectConfirmation Method="m"/>t</Subject>)"},
        MergeCase{"new_name_is_copied_whole_at_the_end",
                  R"(<Assertion><Conditions NotBefore="x"><AudienceRestriction/></Conditions></Assertion>)",
                  kSubject + R"(<Conditions NotBefore="x"><AudienceRestriction/></Conditions>)"},
        MergeCase{"root_attributes_texts_and_comments_are_not_taken",
                  R"(<Assertion ID="_host" Version="9">text<!-- c --><Advice/></Assertion>)", kSubject + "<Advice/>"},
        MergeCase{"second_element_of_a_new_name_joins_the_first",
                  R"(<Assertion><Conditions A="1"><X/></Conditions><Conditions B="2"><Y/></Conditions></Assertion>)",
                  kSubject + R"(<Conditions A="1"><X/><Y/></Conditions>)"},
        MergeCase{"prefixes_declared_on_the_root_come_with_the_copies_that_use_them",
                  R"(<Assertion xmlns:xsi="urn:xsi" xmlns:unused="urn:u"><AttributeStatement><AttributeValue )"
                  R"(xsi:type="s"/></AttributeStatement><Advice/></Assertion>)",
                  kSubject + R"(<AttributeStatement xmlns:xsi="urn:xsi"><AttributeValue xsi:type="s"/></AttributeStatement><Advice/>)"},
        MergeCase{"prefixes_of_a_merged_elements_children",
                  R"(<Assertion><Subject xmlns:p="urn:p"><p:Extra p:a="1"/></Subject></Assertion>)",
                  R"(<Subject><NameID>N</NameID><p:Extra xmlns:p="urn:p" p:a="1"/></Subject>)"},
        MergeCase{"prefixes_declared_inside_stay_as_they_are",
                  R"(<Assertion xmlns:p="urn:outer"><E><p:F xmlns:p="urn:inner"/></E></Assertion>)",
                  kSubject + R"(<E><p:F xmlns:p="urn:inner"/></E>)"},
        MergeCase{"another_root_gives_nothing", "<Other><Advice/></Other>", kSubject},
        MergeCase{"empty_text_gives_nothing", "", kSubject},
        MergeCase{"broken_text_gives_what_was_read", "<Assertion><Advice/><Conditions><X/>",
                  kSubject + "<Advice/><Conditions><X/></Conditions>"}),
    caseName);

} // namespace
