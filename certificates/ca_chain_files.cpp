/*
 * Derives all four chain paths from the CA path, in the bundle's folder.
 */
#include "certificates/ca_chain_files.h"

namespace certificates {

CaChainFiles caChainFiles(const std::filesystem::path& caPath)
{
    CaChainFiles files;
    files.bundle = caPath;
    if (caPath.extension() == ".crt")
        files.bundle.replace_extension(".p7b");
    files.certificates = files.bundle;
    files.certificates.replace_extension(".crt");
    const auto folder = files.bundle.parent_path();
    // For Resources/cacert.crt this gives cacert.p7b, cacert.crt, cacert_old.p7b and
    // cacert_roots.pem.
    std::filesystem::path backupName = files.bundle.stem();
    backupName += "_old.p7b";
    files.backup = folder / backupName;
    files.roots = folder / "cacert_roots.pem";
    return files;
}

} // namespace certificates
