#pragma once
// The credentials the suite hands the plug-in (the client certificate's password, the proxies' user and
// password), and the check that none of them shows where the plug-in writes: every log and dump file of
// every harness run (UserProfile checks its folder when it goes) and every answer (HostSession checks each
// run's output).

#include <filesystem>
#include <string>
#include <string_view>

namespace testing_support {

// Fails the running test for each credential found in the text, naming where.
void expectNoCredential(std::string_view text, const std::string& where);
// The same for every file under the folder.
void expectNoCredentialIn(const std::filesystem::path& folder);

} // namespace testing_support
