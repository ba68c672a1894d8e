#pragma once
// The teleservice table's rows as the tests and the local insurer name them: a row's files are named after
// its type in lower case (tests/data/teleservice/NAME.json and NAME.xml, sim/insurer/answers/NAME.xml).

#include "teleservice/service.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace testing_support {

inline std::string fileName(const teleservice::Service& service)
{
    std::string name(service.type);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name;
}

// One case per row, named after its files.
struct ServiceCase {
    std::string name;
    const teleservice::Service* service;
};

inline std::vector<ServiceCase> serviceCases()
{
    std::vector<ServiceCase> cases;
    for (const teleservice::Service& service : teleservice::services())
        cases.push_back({fileName(service), &service});
    return cases;
}

} // namespace testing_support
