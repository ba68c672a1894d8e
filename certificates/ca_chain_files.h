#pragma once
// The files of the CA chain, all derived from the CA path (Resources/cacert.crt).

#include <filesystem>

namespace certificates {

struct CaChainFiles {
    std::filesystem::path bundle;       // PEM PKCS#7 of both chains: the CA path with ".p7b" for ".crt"
    std::filesystem::path certificates; // the same certificates as PEM blocks, the bundle with ".crt"
    std::filesystem::path backup;       // the previous bundle: the bundle's stem + "_old.p7b"
    std::filesystem::path roots;        // the trust anchors shipped with the plug-in: "cacert_roots.pem"
};

// A CA path whose extension is not ".crt" is the bundle itself.
CaChainFiles caChainFiles(const std::filesystem::path& caPath);

} // namespace certificates
