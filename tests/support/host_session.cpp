/*
 * Layers each run's options over the session's own and runs the harness with them, checking each
 * run afterwards. The session's options start with USERPROFILE naming its profile folder. useCard,
 * setEnv, unsetEnv and usePlugin change the options for every later run, while `extra` applies to
 * one run only.
 */
#include "tests/support/host_session.h"

#include "tests/support/credentials.h"
#include "tests/support/test_card.h"

#include <gtest/gtest.h>

namespace testing_support {

HostOptions combined(const HostOptions& base, const HostOptions& over)
{
    HostOptions options = base;
    for (const auto& [name, value] : over.env)
        options.env[name] = value;
    options.unsetEnv.insert(options.unsetEnv.end(), over.unsetEnv.begin(), over.unsetEnv.end());
    if (over.plugin)
        options.plugin = over.plugin;
    if (!over.prefix.empty())
        options.prefix = over.prefix;
    return options;
}

HostSession::HostSession(bool withLogFolder) : profile_(withLogFolder)
{
    options_.env["USERPROFILE"] = profile_.path().string();
}

void HostSession::useCard(const CardCopy& card) { options_ = combined(options_, card.hostOptions()); }

void HostSession::unsetEnv(const std::string& name)
{
    // Dropping the name from env as well keeps an earlier setEnv from putting the variable back,
    // while the removal stops the child from inheriting it.
    options_.env.erase(name);
    options_.unsetEnv.push_back(name);
}

HostResult HostSession::run(const std::vector<std::string>& lines, const HostOptions& extra) const
{
    HostResult result = runUnchecked(lines, extra);
    // Exit 0 and one answer per script line are required. The log check is skipped when no log was
    // written, as with a profile made without its log folder.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.answers.size(), lines.size()) << result.out << result.err;
    // What peers hand the plug-in (NUL-padded fields, binary bodies) never makes the log a binary file.
    if (std::filesystem::exists(profile_.logPath())) {
        EXPECT_EQ(profile_.log().find('\0'), std::string::npos) << "a NUL byte in the log";
    }
    return result;
}

HostResult HostSession::runUnchecked(const std::vector<std::string>& lines, const HostOptions& extra) const
{
    HostResult result = runScript(lines, combined(options_, extra));
    // Even runs meant to fail must not echo a suite credential in their answers.
    expectNoCredential(result.out, "the answers");
    return result;
}

HostResult HostSession::runHost(const std::vector<std::string>& args, const std::string& stdinText) const
{
    return testing_support::runHost(args, options_, stdinText);
}

} // namespace testing_support
