/*
 * Records the plug-in's answers through a callback registered at construction. The text passed to
 * the set-text entry is kept in one process-wide optional. Every RecordingHost shares it, and the
 * constructor, the destructor and clear() empty it.
 */
#include "tests/unit/recording_host.h"

#include "core/host.h"
#include "utils/encoding.h"

namespace testing_support {

namespace {

std::optional<std::u16string> lastAnswer;

// Other callback entries are ignored. For set-text, block->handle is read as a NUL-terminated
// UTF-16 string and copied.
void KAVO_STDCALL recordAnswer(std::int16_t entry, host::EngineBlock* block)
{
    if (entry == host::kSetTextEntry)
        lastAnswer = static_cast<const char16_t*>(block->handle);
}

} // namespace

RecordingHost::RecordingHost()
{
    host::InitBlock block{};
    block.callback = recordAnswer;
    host::captureInitBlock(&block);
    lastAnswer.reset();
}

RecordingHost::~RecordingHost() { lastAnswer.reset(); }

PaParams RecordingHost::params(std::vector<void*> values)
{
    parameters_ = std::move(values);
    PaParams params;
    // The bundle points into this object's members, so it holds only while the host lives and
    // until the next params() call replaces parameters_.
    params.parameters = parameters_.data();
    params.count = static_cast<int>(parameters_.size());
    params.result = &resultPointer_;
    return params;
}

std::optional<std::string> RecordingHost::answer() const
{
    if (!lastAnswer)
        return std::nullopt;
    return utils::utf16ToUtf8(*lastAnswer);
}

void RecordingHost::clear() { lastAnswer.reset(); }

TextParameter::TextParameter(const std::string& utf8) : units_(utils::utf8ToUtf16(utf8))
{
    // value_ points into units_, whose buffer must stay unchanged for as long as pointer() is
    // used.
    value_ = {static_cast<std::int32_t>(units_.size()), units_.data(), 0, 0};
}

} // namespace testing_support
