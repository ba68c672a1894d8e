// Every teleservice request as a whole, from an input of tests/data/teleservice, with a fixed clock,
// numbered identifiers and the fake card's signature: every byte is known, and the expected files say
// which (declarations, header blocks, body elements and attributes in their order).

#include "core/process.h"
#include "teleservice/envelope.h"
#include "teleservice/selection.h"
#include "tests/support/case_names.h"
#include "tests/support/expected_file.h"
#include "tests/unit/teleservice_inputs.h"

#include <gtest/gtest.h>

namespace {

using namespace testing_support;

struct RequestCase {
    const char* name; // input tests/data/teleservice/NAME.json, expected NAME.xml
    const char* type;
};

using testing_support::PrintTo;

class RequestFile : public ::testing::TestWithParam<RequestCase> {
protected:
    void TearDown() override { core::resetProcess(); }

    FakeCardAssertions assertions_;
};

TEST_P(RequestFile, IsTheExpectedFileByteForByte)
{
    const auto collaborators =
        fixedCollaborators([this](pugi::xml_node parent, const auto& amend) { assertions_(parent, amend); });
    const teleservice::Envelope envelope(teleservice::selectTeleservice(GetParam().type),
                                         teleserviceInput(GetParam().name), collaborators);
    EXPECT_TRUE(matchesExpectedFile(envelope.build(), std::string("teleservice/") + GetParam().name + ".xml", {}));
}

INSTANTIATE_TEST_SUITE_P(Services, RequestFile,
                         ::testing::Values(RequestCase{"aat1", "AAT1"}, RequestCase{"aat2", "AAT2"},
                                           RequestCase{"aat3", "AAT3"}, RequestCase{"aat4", "AAT4"},
                                           RequestCase{"ald", "ALD"}, RequestCase{"atmp", "ATMP"},
                                           RequestCase{"dmt", "DMT"}, RequestCase{"hri", "HRI"},
                                           RequestCase{"hri_without_nir", "HRI"}, RequestCase{"imt", "IMT"}),
                         caseName);

} // namespace
