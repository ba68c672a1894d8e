/*
 * Helpers shared by the fuzz targets: cutting one input into the several texts a target needs, and
 * reading fixed files of the source tree.
 */
#include "fuzz/target.h"

#include "utils/file.h"

#include <stdexcept>
#include <utility>

namespace fuzz {

std::vector<std::string_view> split(std::string_view input, std::string_view separator)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t end = input.find(separator);
        // Every part is kept, empty ones included: "a\n--\n" gives "a" and "".
        parts.push_back(input.substr(0, end));
        if (end == std::string_view::npos)
            return parts;
        input.remove_prefix(end + separator.size());
    }
}

std::string sourceFile(const std::string& relativePath)
{
    auto content = utils::readFile(std::filesystem::path(KAVO_FUZZ_SOURCE_DIR) / relativePath);
    // An unreadable file throws instead of letting a target run on an empty text.
    if (!content)
        throw std::runtime_error("fuzz: cannot read " + relativePath);
    return std::move(*content);
}

} // namespace fuzz
