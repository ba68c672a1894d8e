// Command 28 on a certificate file of the input's bytes: DER when the first byte says so, PEM otherwise.
#include "fuzz/target.h"

#include "certificates/commands.h"
#include "core/host.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The folder of the file the command reads, removed when the fuzzer ends.
struct ScratchFolder {
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("kavo-fuzz-" + std::to_string(::getpid()));
    ScratchFolder() { std::filesystem::create_directories(path); }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

} // namespace

KAVO_FUZZ_TARGET("certificate_file")(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const ScratchFolder folder;
    const std::filesystem::path file = folder.path / (data[0] & 1 ? "certificate.der" : "certificate.pem");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    const std::u16string source = u"file:" + std::filesystem::path(file).u16string();
    std::u16string units = source;
    host::TextValue text{static_cast<std::int32_t>(units.size()), units.data(), 0, 0};
    void* parameters[] = {&text};
    LibKavo_CertificateInfo(PaParams{parameters, nullptr, nullptr, 1});
    std::filesystem::remove(file);
    return 0;
}
