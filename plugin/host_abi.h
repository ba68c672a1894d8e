#pragma once
// The host's side of the plug-in interface as the plug-in sees it: value layouts, the initialisation
// block and the callback through which answers are handed back. The host harness uses the same header.

#include <cstdint>

namespace host {

constexpr std::int32_t kInterfaceVersion = 5120;
constexpr std::int32_t kSetTextEntry = -613;

using Callback = void (*)(std::int32_t entry, void* block);

#pragma pack(push, 1)

// A host text: a count of UTF-16 units immediately followed by a pointer to them; no terminator.
struct Text {
    std::int32_t length;
    char16_t* units;
};

// Handed over with selectors -1 and -200.
struct InitBlock {
    std::int32_t interfaceVersion; // written back by the plug-in
    Callback callback;
};

// Call block of the set-text entry: the host replaces the result's text by the zero-terminated text
// and hands back the updated result value.
struct SetTextCall {
    Text result;
    const char16_t* text;
    std::int16_t error;
};

#pragma pack(pop)

// Parameters of a command are an array of pointers to the host's values, ended by a null pointer:
// a pointer to std::int32_t for an integer, to Text for a text.
using EntryPoint = void (*)(std::int32_t selector, void* parameters, void* data, void* result);

} // namespace host
