#include "certificates/certificate_file.h"

#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace certificates {

namespace {

// No certificate file comes near this size; the host may name anything, /dev/zero included.
constexpr std::size_t kMaxCertificateFileSize = 1024 * 1024;

// The whole file, or none when it cannot be opened (a folder counts as one that cannot, as on Windows).
// Only regular files are opened, so a named pipe or a device never blocks the host.
std::optional<std::string> readFile(const std::filesystem::path& path)
{
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error || std::filesystem::is_directory(status))
        return std::nullopt;
    if (!std::filesystem::is_regular_file(status))
        throw std::runtime_error("Not a regular file");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string content(kMaxCertificateFileSize + 1, '\0');
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    content.resize(static_cast<std::size_t>(in.gcount()));
    if (content.size() > kMaxCertificateFileSize)
        throw std::runtime_error("File too large for a certificate (more than 1 MiB)");
    return content;
}

} // namespace

sslpp::Certificate readCertificateFile(const std::filesystem::path& path)
{
    // Only the lower-case extension means DER; "x.DER" is read as PEM.
    const bool der = path.extension().u8string() == u8".der";
    const auto content = readFile(path);
    if (!content)
        throw std::runtime_error(der ? "File not found" : "Failed open PEM file");
    if (der)
        return sslpp::Certificate::fromDer(
            std::span(reinterpret_cast<const std::uint8_t*>(content->data()), content->size()));
    return sslpp::Certificate::fromPem(*content);
}

} // namespace certificates
