#pragma once
// The host's plug-in interface, as far as the plug-in uses it: the entry point, the initialisation
// block, text values and the engine block of the callback. Every host structure is packed on 2 bytes;
// the layouts are checked below for the 64-bit host. The host harness uses the same header.

#include "platform/calling_convention.h"

#include <cstddef>
#include <cstdint>

namespace host {

constexpr std::int32_t kInterfaceVersion = 5120;
constexpr std::int16_t kSetTextEntry = -613;

#pragma pack(push, 2)

// A text parameter or result: a count of UTF-16 units and a pointer to them; no terminator.
struct TextValue {
    std::int32_t length;
    char16_t* units;
    std::int32_t reserved1;
    std::int32_t reserved2;
};

struct EngineBlock;
using Callback = void(KAVO_STDCALL*)(std::int16_t entry, EngineBlock* block);

// Handed over with selectors -1 and -200. The plug-in keeps `callback` and writes `supportedVersion`.
struct InitBlock {
    std::int32_t version;
    std::int32_t length;
    std::int32_t cpuType;
    void* olderCallback;
    std::int32_t supportedVersion;
    Callback callback;
};

struct DateValue {
    std::int16_t day;
    std::int16_t month;
    std::int16_t year;
};

// The block of every callback. Set text (-613) reads the result in uniString1 and the zero-terminated
// answer in handle, and hands the updated result back in uniString1 with its status in error.
struct EngineBlock {
    char16_t uniName[256];
    char16_t uniString[256];
    TextValue uniString1;
    TextValue uniString2;
    void* pointers[4];
    std::int16_t table;
    std::int16_t field;
    std::int32_t record;
    char charA;
    char charB;
    char name[256];
    void* handle;
    std::int16_t error;
    std::intptr_t integers[4];
    double real;
    std::int16_t filler;
    DateValue date;
    std::int32_t longValue;
    std::int16_t shortValue;
    char string[82];
    std::int16_t textSize;
    void* textHandle;
    char charC;
    char charD;
    std::int16_t last;
};

#pragma pack(pop)

// `parameters` is the init block for -1 and -200, else an array of pointers to the command's declared
// parameters (no terminating null); `result` points to a pointer to the result's text value.
using EntryPoint = void(KAVO_STDCALL*)(std::int32_t selector, void* parameters, void** data, void* result);

// Offsets of the 64-bit host.
constexpr bool kHost64 = sizeof(void*) == 8;
static_assert(!kHost64 || sizeof(TextValue) == 20);
static_assert(!kHost64 || offsetof(TextValue, units) == 4);
static_assert(!kHost64 || offsetof(TextValue, reserved1) == 12);
static_assert(!kHost64 || offsetof(InitBlock, length) == 4);
static_assert(!kHost64 || offsetof(InitBlock, cpuType) == 8);
static_assert(!kHost64 || offsetof(InitBlock, olderCallback) == 12);
static_assert(!kHost64 || offsetof(InitBlock, supportedVersion) == 20);
static_assert(!kHost64 || offsetof(InitBlock, callback) == 24);
static_assert(!kHost64 || sizeof(InitBlock) == 32);
static_assert(!kHost64 || offsetof(EngineBlock, uniString1) == 1024);
static_assert(!kHost64 || offsetof(EngineBlock, handle) == 1362);
static_assert(!kHost64 || offsetof(EngineBlock, error) == 1370);
static_assert(!kHost64 || sizeof(EngineBlock) == 1522);

} // namespace host
