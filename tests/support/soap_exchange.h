#pragma once
// A test of command 15 through the host harness against the local insurer (or a server in front of it):
// a session on a copy of the plug-in whose resources hold the test PKI's chain, a marker of the test's own
// in every URL, and the requests the insurer received with that marker.

#include "tests/support/host_session.h"
#include "tests/support/insurer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testing_support {

// The copy of the plug-in these tests run: its resources hold the test PKI's chain (start-up downloads
// nothing).
const InsurerBundle& insurerBundle();

class SoapExchange : public ::testing::Test {
protected:
    static constexpr int kSetParameter = 9;
    static constexpr int kSendSoap = 15;

    SoapExchange() { session_.usePlugin(insurerBundle().pluginPath()); }

    // The insurer's URL with this test's marker and the simulator's options.
    std::string url(const std::string& options = {}, const std::string& server = "insurer") const
    {
        return cardInsurer().lpsUrl("tag=" + marker_ + (options.empty() ? "" : "&" + options), server);
    }
    // Sends the signed envelope to `target` after the calls `before`; the answer of command 15 is the last.
    HostResult send(const std::string& target, const std::string& options = "{}",
                    const std::vector<std::string>& before = {}, const HostOptions& extra = {}) const
    {
        std::vector<std::string> lines = before;
        lines.push_back(call(kSetParameter, "URL", target));
        lines.push_back(call(kSendSoap, signedEnvelope(), options));
        return session_.run(lines, extra);
    }
    static std::string last(const HostResult& result) { return result.answers.back().value_or("(no answer)"); }
    static Insurer& insurer() { return cardInsurer(); }
    std::vector<Json::Value> received() const { return insurer().received(marker_); }
    std::vector<std::string> log() const { return session_.log(); }

    HostSession session_;
    std::string marker_ = uniqueMarker();
};

// The message of an "err:" answer; the answer itself when it is none.
std::string errorMessage(const std::string& answer);

// The text of a file of the insurer's answers (sim/insurer/answers/NAME.xml).
std::string insurerAnswer(const std::string& name);

} // namespace testing_support
