// Every teleservice request as a whole, one per row of the table and a few more where the input decides,
// from an input of tests/data/teleservice, with a fixed clock, numbered identifiers and the fake card's
// signature: every byte is known, and the expected files say which (declarations, header blocks, body
// elements and attributes in their order).

#include "core/process.h"
#include "teleservice/envelope.h"
#include "teleservice/selection.h"
#include "tests/support/case_names.h"
#include "tests/support/expected_file.h"
#include "tests/support/service_rows.h"
#include "tests/unit/teleservice_inputs.h"

#include <gtest/gtest.h>

namespace {

using namespace testing_support;

struct RequestCase {
    std::string name; // input tests/data/teleservice/NAME.json, expected NAME.xml
    std::string type;
};

// Every row's own files, then the inputs that take another branch of a service.
std::vector<RequestCase> requestCases()
{
    std::vector<RequestCase> cases;
    for (const auto& row : serviceCases())
        cases.push_back({row.name, std::string(row.service->type)});
    cases.push_back({"hri_without_nir", "HRI"});
    return cases;
}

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
    EXPECT_TRUE(matchesExpectedFile(envelope.build(), "teleservice/" + GetParam().name + ".xml", {}));
}

INSTANTIATE_TEST_SUITE_P(Services, RequestFile, ::testing::ValuesIn(requestCases()), caseName);

} // namespace
