#pragma once
// What the checks look at (the bundle, the endpoint) and what earlier checks found for later ones.

#include "crypto/pkcs11_types.h"
#include "platform/dynamic_library.h"
#include "tools/doctor/endpoint_probe.h"
#include "transport/proxy.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace crypto {
class Session;
}

namespace doctor {

struct Context {
    std::filesystem::path bundle;       // Kavo.bundle
    std::filesystem::path pluginFolder; // Contents/<system folder>, where the plug-in and its libraries are
    std::filesystem::path resources;    // Contents/Resources
    std::string url;                    // the insurer's endpoint
    std::optional<std::string> proxyParameter; // --proxy: the proxy the host names ("Proxy"), "DIRECT" for none

    // Found by earlier checks.
    platform::DynamicLibrary readerLibrary;            // reader-library: the library file beside the plug-in
    std::shared_ptr<crypto::Session> card;             // card-library: the card library loaded and initialised
    std::optional<crypto::pkcs11::CK_SLOT_ID> cpsSlot; // card: the slot of the CPS token
    std::optional<transport::ProxySetting> proxy;      // proxy: the proxy the plug-in would take
    std::optional<EndpointProbe> endpoint;             // endpoint: what the exchange showed

    // The paths of a bundle folder.
    static Context forBundle(const std::filesystem::path& bundle, std::string url);
};

} // namespace doctor
