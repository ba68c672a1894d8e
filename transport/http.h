#pragma once
// The HTTP exchanges as the rest of the plug-in reaches them: a test's double when one was installed in
// the seams, otherwise the SOAP client of this layer and plain downloads over libcurl.

#include "core/http_transport.h"

namespace transport {

core::HttpTransport& http();

// The real exchanges.
class CurlHttpTransport final : public core::HttpTransport {
public:
    // Sets the process's client up when its handle is missing, logs "Envoi du SOAP" and posts.
    core::SoapAnswer postSoap(const core::SoapRequest& request) override;
    // A handle of its own for each download, within the download limits of the transport state (time,
    // size); a body past its size throws "Fichier trop volumineux (plus de SIZE)".
    std::string download(const std::string& url) override;
};

} // namespace transport
