// The teleservice table is the one list of the services: each row has what its request and its answer
// need, and every other place that names the services (the tests' files, the local insurer's answers,
// README) has each row. A row added without its files fails here by name.

#include "teleservice/service.h"
#include "tests/support/case_names.h"
#include "tests/support/host_runner.h"
#include "tests/support/service_rows.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

namespace {

using namespace testing_support;

TEST(ServiceTable, TypesAndActionsAreUnique)
{
    std::set<std::string_view> types;
    std::set<std::string_view> actions;
    for (const auto& service : teleservice::services()) {
        EXPECT_FALSE(service.type.empty());
        EXPECT_TRUE(types.insert(service.type).second) << "type " << service.type << " twice";
        EXPECT_TRUE(actions.insert(service.action).second) << "action " << service.action << " twice";
    }
}

class ServiceRow : public ::testing::TestWithParam<ServiceCase> {};

TEST_P(ServiceRow, HasItsBodyConverterAndFiles)
{
    const teleservice::Service& service = *GetParam().service;
    EXPECT_NE(service.body, nullptr);
    EXPECT_NE(service.convertAnswer, nullptr);
    const std::string& name = GetParam().name;
    const std::filesystem::path data = sourceDir() / "tests/data/teleservice";
    for (const std::filesystem::path& file :
         {data / (name + ".json"), data / (name + ".xml"), sourceDir() / "sim/insurer/answers" / (name + ".xml")})
        EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file << " is missing";
}

// Two declarations of one prefix would make the request no XML at all.
TEST_P(ServiceRow, DeclaresEachPrefixOnce)
{
    std::set<std::string> prefixes;
    for (const auto& list : {GetParam().service->leadingNamespaces, GetParam().service->ownNamespaces})
        for (const auto& declaration : list)
            EXPECT_TRUE(prefixes.insert(declaration.prefix).second) << "xmlns:" << declaration.prefix << " twice";
}

INSTANTIATE_TEST_SUITE_P(Rows, ServiceRow, ::testing::ValuesIn(serviceCases()), caseName);

// README's table of the services, "Extras" / "Kavo" then the action, as "| AAT1 | `urn:...` | ...".
std::vector<std::pair<std::string, std::string>> readmeServices()
{
    std::istringstream readme(readFile(sourceDir() / "README.md"));
    std::vector<std::pair<std::string, std::string>> rows;
    bool inTable = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.starts_with("| \"Extras\" / \"Kavo\" |")) {
            inTable = true;
            continue;
        }
        if (!inTable || line.starts_with("|---"))
            continue;
        if (!line.starts_with("| "))
            break;
        std::istringstream cells(line.substr(2));
        std::string type;
        std::string action;
        std::getline(cells, type, '|');
        std::getline(cells, action, '|');
        const auto trimmed = [](const std::string& cell) {
            const auto first = cell.find_first_not_of(" `");
            if (first == std::string::npos)
                return std::string();
            return cell.substr(first, cell.find_last_not_of(" `") - first + 1);
        };
        rows.emplace_back(trimmed(type), trimmed(action));
    }
    return rows;
}

TEST(ServiceTable, ReadmeListsEveryServiceWithItsAction)
{
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& service : teleservice::services())
        rows.emplace_back(std::string(service.type), service.action);
    EXPECT_EQ(readmeServices(), rows) << "README.md, \"Teleservice requests\": one line per row, in the table's order";
}

} // namespace
