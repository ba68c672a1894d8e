#pragma once
// A fuzz target's body is written once, after KAVO_FUZZ_TARGET(name): in a fuzzer build it is libFuzzer's
// entry point LLVMFuzzerTestOneInput; in the replay program (KAVO_FUZZ_REPLAY) it is registered under its
// name, so that the test suite runs the same code on the seed corpora and the saved crashing inputs.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

using TargetFunction = int (*)(const std::uint8_t* data, std::size_t size);

// Called by the replay program's registrations; false when the name is taken.
bool registerTarget(const char* name, TargetFunction function);

inline std::string_view text(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// The parts of the input between separators: a target that needs several inputs gets them from one.
std::vector<std::string_view> split(std::string_view input, std::string_view separator);

// A file of the source tree, read whole (the targets' fixed certificates).
std::string sourceFile(const std::string& relativePath);

} // namespace fuzz

#ifdef KAVO_FUZZ_REPLAY
#define KAVO_FUZZ_TARGET(name)                                                                                         \
    static int fuzzTargetBody(const std::uint8_t*, std::size_t);                                                       \
    [[maybe_unused]] static const bool fuzzTargetRegistered = fuzz::registerTarget(name, fuzzTargetBody);              \
    static int fuzzTargetBody
#else
#define KAVO_FUZZ_TARGET(name) extern "C" int LLVMFuzzerTestOneInput
#endif
