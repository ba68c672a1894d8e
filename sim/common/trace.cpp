/*
 * Builds one trace entry by appending " key=value" pairs to a string that starts with the function
 * name, and appends finished entries to the file an environment variable names. Each setter goes
 * through key() to write the separator and returns the same TraceLine, so calls can be chained.
 */
#include "sim/common/trace.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace sim {

namespace {

std::string quoted(std::string_view value)
{
    std::string out = "\"";
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(byte));
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

} // namespace

// line_ is copied from function_, which is declared before it in the class and so is already built
// here.
TraceLine::TraceLine(std::string function) : function_(std::move(function)), line_(function_) {}

TraceLine& TraceLine::key(std::string_view name)
{
    line_ += ' ';
    line_ += name;
    line_ += '=';
    return *this;
}

TraceLine& TraceLine::number(std::string_view name, long long value)
{
    key(name).line_ += std::to_string(value);
    return *this;
}

TraceLine& TraceLine::text(std::string_view name, const char* value)
{
    key(name).line_ += value ? quoted(value) : "null";
    return *this;
}

TraceLine& TraceLine::text(std::string_view name, std::string_view value)
{
    key(name).line_ += quoted(value);
    return *this;
}

TraceLine& TraceLine::pointer(std::string_view name, const void* value)
{
    key(name).line_ += value ? "set" : "null";
    return *this;
}

void appendTrace(const char* variable, const TraceLine& line)
{
    const char* path = std::getenv(variable);
    if (!path || !*path)
        return;
    std::ofstream file(path, std::ios::app | std::ios::binary);
    file << line.str() << '\n';
}

} // namespace sim
