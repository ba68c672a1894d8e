/*
 * Scans a text, or every regular file under a folder, for the suite's credentials and records each
 * one found as a test failure without stopping the test.
 */
#include "tests/support/credentials.h"

#include "tests/support/forward_proxy.h"
#include "tests/support/insurer.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <vector>

namespace testing_support {

namespace {

// The texts, and the Basic form of the proxy's user and password ("cabinet:Mdp-Proxy-7Yq2" in Base64).
const std::vector<std::string>& credentials()
{
    static const std::vector<std::string> texts = {kClientP12Password, kProxyPassword, "Y2ApwV0swPeSRPNyVPFxaBupZ1ncOz=="};
    return texts;
}

} // namespace

void expectNoCredential(std::string_view text, const std::string& where)
{
    for (const std::string& credential : credentials())
        if (text.find(credential) != std::string_view::npos)
            ADD_FAILURE() << "a credential (" << credential.substr(0, 3) << "...) shows in " << where;
}

void expectNoCredentialIn(const std::filesystem::path& folder)
{
    // The error_code overloads end the walk at a missing folder or a failed step instead of
    // throwing.
    std::error_code error;
    for (auto entry = std::filesystem::recursive_directory_iterator(folder, error);
         !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error))
        if (entry->is_regular_file())
            expectNoCredential(readFile(entry->path()), entry->path().string());
}

} // namespace testing_support
