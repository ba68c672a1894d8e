/*
 * Writes a JSON value on one line, with non-ASCII characters kept as UTF-8 rather than escaped.
 */
#include "tests/support/json_text.h"

#include <json/writer.h>

namespace testing_support {

std::string compact(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

} // namespace testing_support
