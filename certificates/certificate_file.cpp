#include "certificates/certificate_file.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace certificates {

namespace {

// The whole file, or none when it cannot be opened (a folder counts as one that cannot, as on Windows).
std::optional<std::string> readFile(const std::filesystem::path& path)
{
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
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
