#pragma once
// Call trace of a simulated library, so that tests can check what the caller passed.

#include <string>
#include <string_view>

namespace sim {

// One line: the function name, then " key=value" pairs. Numbers are written in decimal; texts are
// quoted, with '"', '\\' and control bytes escaped (\" \\ \xNN), so a line can be matched exactly; a null
// text or pointer is written null.
class TraceLine {
public:
    explicit TraceLine(std::string function);

    TraceLine& number(std::string_view key, long long value);
    TraceLine& text(std::string_view key, const char* value);
    TraceLine& text(std::string_view key, std::string_view value);
    // "null" or "set": whether the caller passed a pointer.
    TraceLine& pointer(std::string_view key, const void* value);

    const std::string& function() const { return function_; }
    const std::string& str() const { return line_; }

private:
    TraceLine& key(std::string_view name);

    std::string function_;
    std::string line_;
};

// Appends the line to the file named by the environment variable `variable`, if set. Trace failures are
// ignored: the trace must never change what the simulated library answers.
void appendTrace(const char* variable, const TraceLine& line);

} // namespace sim
