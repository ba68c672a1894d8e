#pragma once
// The cases of a table test shown by their names: in each test's name and when one fails, instead of their
// bytes. A file of cases says `using testing_support::PrintTo;` in the namespace of its case types, so that
// gtest finds the printer there.

#include <ostream>
#include <string>
#include <type_traits>

namespace testing_support {

template <typename Case>
concept NamedCase = requires(const Case& c)
{
    std::string(c.name);
};

template <NamedCase Case>
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

// The name generator of INSTANTIATE_TEST_SUITE_P: the case's `name`, or a text parameter itself.
inline constexpr auto caseName = [](const auto& info) {
    if constexpr (NamedCase<std::decay_t<decltype(info.param)>>)
        return std::string(info.param.name);
    else
        return std::string(info.param);
};

} // namespace testing_support
