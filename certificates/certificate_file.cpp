#include "certificates/certificate_file.h"

#include "platform/file_access.h"
#include "platform/file_errors.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace certificates {

namespace {

// No certificate file comes near this size; the host may name anything, /dev/zero included.
constexpr std::size_t kMaxCertificateFileSize = 1024 * 1024;

// The whole file, or none when it cannot be opened (a folder counts as one that cannot, as on Windows).
// Only regular files are read, and the check is the open itself: a named pipe or a device, even one put in
// the file's place at the last moment, never blocks the host.
std::optional<std::string> readFile(const std::filesystem::path& path)
{
    std::string content;
    const std::error_code error = platform::readRegularFile(path, kMaxCertificateFileSize, content);
    if (error == platform::notRegularFile()) {
        std::error_code ignored;
        if (std::filesystem::is_directory(path, ignored))
            return std::nullopt;
        throw std::runtime_error("Not a regular file");
    }
    if (error)
        return std::nullopt;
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
