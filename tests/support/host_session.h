#pragma once
// One test's session with the host harness: a user profile for the plug-in's log, the options every run
// gets, and the runs themselves. What a test adds for one run (the simulators' files, a card copy) comes
// with that run.

#include "tests/support/host_runner.h"

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

class CardCopy;

// The options of `base` with those of `over` on top: its variables win, its removals add up.
HostOptions combined(const HostOptions& base, const HostOptions& over);

class HostSession {
public:
    explicit HostSession(bool withLogFolder = true);

    const UserProfile& profile() const { return profile_; }
    // The plug-in's log lines without their time, e.g. "INFO : Chemin log : ...".
    std::vector<std::string> log() const { return profile_.logMessages(); }

    // Every run's options: USERPROFILE names the profile.
    const HostOptions& options() const { return options_; }
    void setEnv(const std::string& name, const std::string& value) { options_.env[name] = value; }
    void unsetEnv(const std::string& name);
    // Every run reaches this copy of the test card, on its token.
    void useCard(const CardCopy& card);
    // Runs another copy of the plug-in than the built one.
    void usePlugin(const std::filesystem::path& plugin) { options_.plugin = plugin; }

    // Runs the script and expects the harness to end normally with one answer line per call.
    HostResult run(const std::vector<std::string>& lines, const HostOptions& extra = {}) const;
    // Runs the script and expects nothing of it, for runs meant to fail.
    HostResult runUnchecked(const std::vector<std::string>& lines, const HostOptions& extra = {}) const;
    // Runs the harness with raw arguments.
    HostResult runHost(const std::vector<std::string>& args, const std::string& stdinText = {}) const;

private:
    UserProfile profile_;
    HostOptions options_;
};

} // namespace testing_support
