#include "fuzz/target.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fuzz {

std::vector<std::string_view> split(std::string_view input, std::string_view separator)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t end = input.find(separator);
        parts.push_back(input.substr(0, end));
        if (end == std::string_view::npos)
            return parts;
        input.remove_prefix(end + separator.size());
    }
}

std::string sourceFile(const std::string& relativePath)
{
    std::ifstream in(std::string(KAVO_FUZZ_SOURCE_DIR) + "/" + relativePath, std::ios::binary);
    if (!in)
        throw std::runtime_error("fuzz: cannot read " + relativePath);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

} // namespace fuzz
