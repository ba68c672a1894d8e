// Runs fuzz targets on saved inputs: kavo-fuzz-replay TARGET FOLDER... runs TARGET on every file of the
// folders (missing folders are skipped). A crash or a sanitizer report ends the program, as in the fuzzer.
#include "fuzz/target.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

std::map<std::string, fuzz::TargetFunction>& targets()
{
    static std::map<std::string, fuzz::TargetFunction> registered;
    return registered;
}

} // namespace

bool fuzz::registerTarget(const char* name, TargetFunction function)
{
    return targets().emplace(name, function).second;
}

int main(int argc, char** argv)
{
    if (argc < 2 || !targets().contains(argv[1])) {
        std::fprintf(stderr, "usage: kavo-fuzz-replay TARGET FOLDER...; targets:");
        for (const auto& [name, function] : targets())
            std::fprintf(stderr, " %s", name.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    const fuzz::TargetFunction run = targets().at(argv[1]);
    int files = 0;
    for (int i = 2; i < argc; ++i) {
        if (!std::filesystem::is_directory(argv[i]))
            continue;
        for (const auto& entry : std::filesystem::directory_iterator(argv[i])) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            std::printf("%s\n", entry.path().filename().c_str());
            std::fflush(stdout);
            run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            ++files;
        }
    }
    std::printf("kavo-fuzz-replay: %s ran on %d files\n", argv[1], files);
    return files > 0 ? 0 : 1;
}
