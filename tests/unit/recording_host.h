#pragma once
// The host's side for tests that call the plug-in's functions directly: a set-text callback that keeps
// the last answer, and the parameter bundle of a call.

#include "core/pa_params.h"

#include <optional>
#include <string>
#include <vector>

namespace testing_support {

class RecordingHost {
public:
    // Hands the recording callback to the plug-in, as the host's initialisation block does.
    RecordingHost();
    ~RecordingHost();
    RecordingHost(const RecordingHost&) = delete;
    RecordingHost& operator=(const RecordingHost&) = delete;

    // The bundle of a command declaring as many parameters as given; parameter n is values[n-1].
    PaParams params(std::vector<void*> values = {});
    // The last answer in UTF-8, none when nothing was answered since the last clear().
    std::optional<std::string> answer() const;
    void clear();

private:
    std::vector<void*> parameters_;
    host::TextValue result_{};
    host::TextValue* resultPointer_ = &result_;
};

// A text parameter kept alive with its units.
class TextParameter {
public:
    explicit TextParameter(const std::string& utf8);
    void* pointer() { return &value_; }

private:
    std::u16string units_;
    host::TextValue value_{};
};

} // namespace testing_support
