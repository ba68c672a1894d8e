// The strict XML reader: documents it reads (their events), documents it refuses (why and where), each
// verdict checked against libxml2's; the texts and attribute values it gives, decoded as XML reads them;
// and shapes that must not cost more than their size (deep nesting, many attributes).

#include "tests/support/case_names.h"
#include "tests/support/xml_oracle.h"
#include "xml/reader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testing_support::caseName;
using testing_support::libxml2WellFormed;
using xml::NotWellFormed;
using xml::Reader;

// The events in one line: <name> and </name>, text as t(raw), CDATA as c(content).
std::string trace(std::string_view document)
{
    // Text events carry the raw text, with references and CR LF left as written; decoding is the
    // separate decodeText step.
    Reader reader(document);
    std::string out;
    // The loop stops on the end event, so the end case in the switch is there only to keep it
    // exhaustive.
    for (Reader::Event event = reader.next(); event != Reader::Event::end; event = reader.next()) {
        switch (event) {
        case Reader::Event::startElement:
            // A self-closing element yields both a start and an end event, so <a/> traces as
            // <a></a>.
            out += "<" + std::string(reader.name()) + ">";
            break;
        case Reader::Event::endElement:
            out += "</" + std::string(reader.name()) + ">";
            break;
        case Reader::Event::text:
            out += "t(" + std::string(reader.text()) + ")";
            break;
        case Reader::Event::cdata:
            out += "c(" + std::string(reader.text()) + ")";
            break;
        case Reader::Event::end:
            break;
        }
    }
    return out;
}

// The name is what caseName turns into the test name. `events` is the expected trace() output.
struct ReadCase {
    const char* name;
    std::string document;
    std::string events;
};

class ReadDocument : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadDocument, GivesItsEvents)
{
    EXPECT_EQ(trace(GetParam().document), GetParam().events);
    // Every document the reader accepts must also be accepted by libxml2.
    EXPECT_TRUE(libxml2WellFormed(GetParam().document)) << "libxml2 reads it too";
}

using testing_support::PrintTo;

// Comments and processing instructions inside an element split the surrounding text into separate
// text events. A CDATA section is reported without its markers. Text before or after the root that
// is only markup or white space is accepted without producing any event.
INSTANTIATE_TEST_SUITE_P(
    Documents, ReadDocument,
    ::testing::Values(
        ReadCase{"empty_element", "<a/>", "<a></a>"},
        ReadCase{"declaration_and_bom", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" standalone='yes'?>\n<a/>",
                 "<a></a>"},
        ReadCase{"prefixed_names_and_attributes", R"(<s:E xmlns:s="urn:s" s:x='1' y = "2"><s:B/></s:E>)",
                 "<s:E><s:B></s:B></s:E>"},
        ReadCase{"text_as_written", "<a> x &amp; &#233;&#xE9; \r\n y</a>", "<a>t( x &amp; &#233;&#xE9; \r\n y)</a>"},
        ReadCase{"markup_splits_text", "<a>x<!-- c -->y<?p d?>z<![CDATA[<&]]>w</a>",
                 "<a>t(x)t(y)t(z)c(<&)t(w)</a>"},
        ReadCase{"comments_and_instructions_around_the_root", "<!--a--><?p?>\n<a/><!-- b - c -->\n<?xml-x y?> ",
                 "<a></a>"},
        ReadCase{"characters_beyond_ascii", "<é名 𝔘='ü'>\xF0\x9F\x98\x80\xEF\xBF\xBD</é名>",
                 "<é名>t(\xF0\x9F\x98\x80\xEF\xBF\xBD)</é名>"},
        ReadCase{"greater_than_and_lone_brackets_in_text", "<a>]> ]]&gt; ]</a>", "<a>t(]> ]]&gt; ])</a>"},
        ReadCase{"quotes_inside_values", R"(<a x="it's" y='"q"'/>)", "<a></a>"},
        ReadCase{"references_with_leading_zeros", "<a>&#0000065;&#x0000041;</a>", "<a>t(&#0000065;&#x0000041;)</a>"},
        ReadCase{"end_tag_with_space", "<a><b></b ></a >", "<a><b></b></a>"}),
    caseName);

struct RefusedCase {
    const char* name;
    std::string document;
    NotWellFormed::Kind kind;
    std::size_t offset;
    std::string reason;
    // Defaults to true. False marks documents this reader refuses but libxml2 accepts: a DOCTYPE,
    // UTF-16, or another declared encoding.
    bool libxml2Refuses = true; // libxml2 reads what SOAP forbids (a DOCTYPE) and other encodings
};

class RefusedDocument : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedDocument, SaysWhyAndWhere)
{
    try {
        xml::checkWellFormed(GetParam().document);
        // ADD_FAILURE lets the test continue, so the libxml2 comparison below still runs when the
        // document is wrongly accepted.
        ADD_FAILURE() << "read";
    } catch (const NotWellFormed& e) {
        EXPECT_EQ(e.kind(), GetParam().kind);
        // Offsets count bytes, not characters. In "<a>Caf\xE9" the bad byte sits at 6. In
        // "<é></è>" the end tag starts at 4, because é takes two bytes.
        EXPECT_EQ(e.offset(), GetParam().offset);
        EXPECT_EQ(e.reason(), GetParam().reason);
    }
    // libxml2's verdict must match libxml2Refuses exactly, so a case where the two readers agree
    // on a refusal cannot be marked false by mistake.
    EXPECT_EQ(!libxml2WellFormed(GetParam().document), GetParam().libxml2Refuses);
}

using Kind = NotWellFormed::Kind;

// For notUtf8, the offset is the lead byte of the bad sequence: the truncated case reports 4
// (\xC3), not the '(' after it. For incomplete and noElement, the offset is the document length,
// e.g. 11 for "<a><b>x</b>". A duplicate attribute is reported at its second name: 15 in "<a x='1'
// y='2' x='3'/>".
INSTANTIATE_TEST_SUITE_P(
    Documents, RefusedDocument,
    ::testing::Values(
        RefusedCase{"latin1_byte", "<a>Caf\xE9 (x) fin</a>", Kind::notUtf8, 6, "0xE9"},
        RefusedCase{"truncated_sequence", "<a>A\xC3(B</a>", Kind::notUtf8, 4, "0xC3"},
        RefusedCase{"overlong_form", "<a>\xC0\xAF</a>", Kind::notUtf8, 3, "0xC0"},
        RefusedCase{"surrogate", "<a>\xED\xA0\x80</a>", Kind::notUtf8, 3, "0xED"},
        RefusedCase{"beyond_unicode", "<a>\xF4\x90\x80\x80</a>", Kind::notUtf8, 3, "0xF4"},
        RefusedCase{"byte_in_a_name", "<a\xFF/>", Kind::notUtf8, 2, "0xFF"},
        RefusedCase{"byte_in_a_comment", "<a/><!--\x80-->", Kind::notUtf8, 8, "0x80"},
        RefusedCase{"utf16", std::string("\xFF\xFE<\0a\0/\0>\0", 10), Kind::notUtf8, 0, "0xFF", false},
        RefusedCase{"other_encoding_declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", Kind::notUtf8, 0,
                    "encodage « ISO-8859-1 » déclaré", false},
        RefusedCase{"reference_to_nul", "<a>A&#0;B</a>", Kind::malformed, 4,
                    "référence au caractère U+0000, interdit en XML"},
        RefusedCase{"reference_to_fffe", "<a x='&#xFFFE;'/>", Kind::malformed, 6,
                    "référence au caractère U+FFFE, interdit en XML"},
        RefusedCase{"control_character", "<a>\x01</a>", Kind::malformed, 3, "caractère U+0001 interdit en XML"},
        RefusedCase{"nul_byte", std::string("<a>\0</a>", 8), Kind::malformed, 3, "caractère U+0000 interdit en XML"},
        RefusedCase{"noncharacter_ffff", "<a>\xEF\xBF\xBF</a>", Kind::malformed, 3, "caractère U+FFFF interdit en XML"},
        RefusedCase{"undeclared_entity", "<a>&nbsp;</a>", Kind::malformed, 3, "entité « &nbsp; » non déclarée"},
        RefusedCase{"bare_ampersand", "<a>x & y</a>", Kind::malformed, 5,
                    "« & » qui n'ouvre aucune référence (écrire &amp;)"},
        RefusedCase{"reference_without_semicolon", "<a>&amp </a>", Kind::malformed, 3, "référence d'entité sans « ; »"},
        RefusedCase{"less_than_in_a_value", "<a x='<'/>", Kind::malformed, 6, "« < » interdit dans une valeur d'attribut"},
        RefusedCase{"duplicate_attribute", "<a x='1' y='2' x='3'/>", Kind::malformed, 15, "attribut « x » en double"},
        RefusedCase{"attributes_without_space", "<a x='1'y='2'/>", Kind::malformed, 8, "espace attendu avant un attribut"},
        RefusedCase{"unquoted_value", "<a x=1/>", Kind::malformed, 5, "guillemet attendu"},
        RefusedCase{"mismatched_end_tag", "<a><b></a></b>", Kind::malformed, 6, "balise de fin « </a> » au lieu de « </b> »"},
        RefusedCase{"mismatched_names_beyond_ascii", "<é></è>", Kind::malformed, 4,
                    "balise de fin « </è> » au lieu de « </é> »"},
        RefusedCase{"end_tag_alone", "<a/></b>", Kind::malformed, 4, "balise de fin « </b> » sans élément ouvert"},
        RefusedCase{"cdata_end_in_text", "<a>x]]>y</a>", Kind::malformed, 4, "« ]]> » interdit dans le texte"},
        RefusedCase{"double_hyphen_in_a_comment", "<a><!-- a -- b --></a>", Kind::malformed, 10,
                    "« -- » interdit dans un commentaire"},
        RefusedCase{"doctype", "<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>", Kind::malformed, 0,
                    "déclaration de type de document (DOCTYPE) refusée", false},
        RefusedCase{"declaration_not_first", " <?xml version='1.0'?><a/>", Kind::malformed, 1,
                    "déclaration XML ailleurs qu'au début du document"},
        RefusedCase{"version_two", "<?xml version='2.0'?><a/>", Kind::malformed, 0, "version XML « 2.0 » non prise en charge"},
        RefusedCase{"text_before_the_root", "x<a/>", Kind::malformed, 0, "texte avant l'élément racine"},
        RefusedCase{"text_after_the_root", "<a/> x", Kind::malformed, 5, "texte après l'élément racine"},
        RefusedCase{"second_root", "<a/><b/>", Kind::malformed, 4, "second élément racine"},
        RefusedCase{"cdata_outside_the_root", "<![CDATA[x]]><a/>", Kind::malformed, 0,
                    "section CDATA hors de l'élément racine"},
        RefusedCase{"name_starting_with_a_digit", "<1a/>", Kind::malformed, 1, "nom attendu"},
        RefusedCase{"cut_inside_an_element", "<a><b>x</b>", Kind::incomplete, 11, "élément « a » non fermé"},
        RefusedCase{"cut_inside_a_tag", "<a><b x='1", Kind::incomplete, 10, "document coupé au milieu d'une balise"},
        RefusedCase{"cut_inside_a_comment", "<a><!-- x", Kind::incomplete, 9, "document coupé dans un commentaire"},
        RefusedCase{"text_only", "Service Unavailable", Kind::noElement, 19, "aucun élément"},
        RefusedCase{"nothing", "", Kind::noElement, 0, "aucun élément"},
        RefusedCase{"comment_only", "<!-- x -->", Kind::noElement, 10, "aucun élément"}),
    caseName);

struct DecodeCase {
    const char* name;
    std::string raw;
    std::string text;      // decoded as a text
    // The same raw input is decoded once as element text and once as an attribute value.
    std::string attribute; // decoded as an attribute value
};

class Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, AsXmlReadsIt)
{
    std::string text = GetParam().raw;
    // Decoding works in place and returns the decoded length, which resize then keeps.
    text.resize(xml::decodeText(text.data(), text.size()));
    EXPECT_EQ(text, GetParam().text);
    std::string value = GetParam().raw;
    value.resize(xml::decodeAttribute(value.data(), value.size()));
    EXPECT_EQ(value, GetParam().attribute);
}

// Literal CR LF and lone CR become LF in text. In attributes, each literal line end or tab becomes
// a single space. Characters written as references are kept as they are in both cases.
INSTANTIATE_TEST_SUITE_P(
    Texts, Decode,
    ::testing::Values(DecodeCase{"plain", "abc", "abc", "abc"},
                      DecodeCase{"entities", "&lt;&gt;&amp;&apos;&quot;", "<>&'\"", "<>&'\""},
                      DecodeCase{"character_references", "&#65;&#x42;&#xe9;&#x1F600;", "AB\xC3\xA9\xF0\x9F\x98\x80",
                                 "AB\xC3\xA9\xF0\x9F\x98\x80"},
                      DecodeCase{"line_ends", "a\r\nb\rc\nd", "a\nb\nc\nd", "a b c d"},
                      DecodeCase{"tabs", "a\tb", "a\tb", "a b"},
                      DecodeCase{"references_to_white_space_stay", "&#9;&#10;&#13;", "\t\n\r", "\t\n\r"}),
    caseName);

TEST(XmlReader, CDataKeepsItsAmpersandsAndReadsItsLineEnds)
{
    std::string text = "&amp;\r\nx";
    // With false as the third argument, references stay undecoded but line ends are still
    // normalised, which is what CDATA content needs.
    text.resize(xml::decodeText(text.data(), text.size(), false));
    EXPECT_EQ(text, "&amp;\nx");
}

TEST(XmlReader, AttributesAreFoundByName)
{
    Reader reader(R"(<a L = "x&amp;y" Q='' other="1"><b/></a>)");
    ASSERT_EQ(reader.next(), Reader::Event::startElement);
    // Attribute values come back raw (&amp; is not decoded), and an empty value gives "" rather
    // than nullopt.
    EXPECT_EQ(reader.attribute("L"), "x&amp;y");
    EXPECT_EQ(reader.attribute("Q"), "");
    EXPECT_EQ(reader.attribute("other"), "1");
    EXPECT_EQ(reader.attribute("missing"), std::nullopt);
    // depth counts the open elements, including the one just started. The self-closing b adds 1,
    // and its end event brings the count back to 1.
    EXPECT_EQ(reader.depth(), 1u);
    ASSERT_EQ(reader.next(), Reader::Event::startElement);
    EXPECT_EQ(reader.attribute("L"), std::nullopt) << "the attributes are those of the element just started";
    EXPECT_EQ(reader.depth(), 2u);
    ASSERT_EQ(reader.next(), Reader::Event::endElement);
    EXPECT_EQ(reader.depth(), 1u);
}

// A hostile shape costs the reader its size, not its square: every element open at once, or one element
// with many attributes (whose duplicates are still found).
TEST(XmlReader, DeepNestingAndManyAttributesAreRead)
{
    // There are 200000 elements open at once; a reader that recursed per level or rescanned its
    // open elements would overflow the stack or take quadratic time.
    constexpr int kLevels = 200000;
    std::string deep;
    for (int i = 0; i < kLevels; ++i)
        deep += "<a>";
    for (int i = 0; i < kLevels; ++i)
        deep += "</a>";
    EXPECT_NO_THROW(xml::checkWellFormed(deep));

    std::string many = "<a";
    for (int i = 0; i < 100000; ++i)
        many += " a" + std::to_string(i) + "=''";
    EXPECT_NO_THROW(xml::checkWellFormed(many + "/>"));
    try {
        // Appending a copy of the last attribute must still be caught among 100000 others. Its
        // name starts one byte past many.size(), after the added space.
        xml::checkWellFormed(many + " a99999=''/>");
        ADD_FAILURE() << "read";
    } catch (const NotWellFormed& e) {
        EXPECT_EQ(e.reason(), "attribut « a99999 » en double");
        EXPECT_EQ(e.offset(), many.size() + 1);
    }
}

} // namespace
