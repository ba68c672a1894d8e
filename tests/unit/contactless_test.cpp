// Command 31's work on a scripted smart-card service: the wait for a card on a simulated clock, the
// answers, the console lines and the release of everything the service handed out.

#include "contactless/contactless.h"
#include "tests/support/case_names.h"

#include <gtest/gtest.h>

#include <json/writer.h>

#include <algorithm>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using testing_support::caseName;

namespace pcsc = platform::pcsc;
using contactless::Apdu;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Runs the contactless read against FakeService, which scripts when a card sits in the reader,
// what the card answers, and a clock of its own in milliseconds. The fixture's read() builds a
// PcscSystem whose clock reads service.elapsed and whose pause advances it. The wait, its slices
// and the settle delay therefore cost no real time, and their lengths can be checked exactly. Each
// test compares the JSON answer, the console lines and the recorded list of service calls, which
// shows what was acquired and released and in which order. kForever marks a presence that never
// ends, and nextChange returns it when nothing more changes.
constexpr long kForever = std::numeric_limits<long>::max();

// A reader whose card comes and goes at given times (milliseconds on the simulated clock), and a card
// that answers every command from a function. Each call is noted, as "name argument".
class FakeService : public platform::SmartCardService {
public:
    // Half-open intervals on the simulated clock; stateAt reports the card present inside any of
    // them.
    std::vector<std::pair<long, long>> cardPresence; // [from, until)
    bool unknownReader = false;
    pcsc::Result establishResult = pcsc::kSuccess;
    // Returned instead of a timeout when a wait runs out with no change; left at kSuccess, the
    // fake answers a plain timeout.
    pcsc::Result waitResult = pcsc::kSuccess; // of the waits that see no change
    pcsc::Result connectResult = pcsc::kSuccess;
    pcsc::Result beginResult = pcsc::kSuccess;
    // The active protocol handed back by connect, which every transmit checks it receives again.
    std::uint32_t protocol = 2;
    std::function<Apdu(const Apdu&)> card = [](const Apdu&) { return Apdu{0x6A, 0x82}; };
    // Only results listed here have a text. For any other result errorText returns nothing, and
    // the expected message then ends at the hexadecimal code.
    std::map<pcsc::Result, std::string> texts{{pcsc::kUnknownReader, "Unknown reader specified."}};

    long elapsed = 0; // the simulated clock, in milliseconds
    std::vector<std::string> calls;
    // The size the response buffer had when the latest transmit received it.
    std::size_t receiveCapacity = 0;

    pcsc::Result establishContext(pcsc::Handle& context) override
    {
        calls.push_back("establish");
        // Handle 7 is given on success, and later calls check that they receive it.
        context = establishResult == pcsc::kSuccess ? 7 : 0;
        return establishResult;
    }

    pcsc::Result getStatusChange(pcsc::Handle context, std::uint32_t timeoutMs, const std::string&,
                                 pcsc::ReaderState& state) override
    {
        calls.push_back("status " + std::to_string(timeoutMs));
        EXPECT_EQ(context, 7u);
        // An unknown reader is reported as a successful call whose event carries the unknown
        // state.
        if (unknownReader) {
            state.event = pcsc::kStateUnknown | 0x2;
            return pcsc::kSuccess;
        }
        const std::uint32_t now = stateAt(elapsed);
        // A first query from an unaware caller, or one whose idea of presence is stale, gets the
        // current state at once with the 0x2 bit set, and the clock doesn't move.
        if ((now & pcsc::kStatePresent) != (state.current & pcsc::kStatePresent) ||
            state.current == pcsc::kStateUnaware) {
            state.event = now | 0x2;
            return pcsc::kSuccess;
        }
        const long change = nextChange(elapsed);
        // Otherwise the clock jumps to the next change if it falls within the timeout. For
        // example, at 250 with a timeout of 250 and a card due at 300, elapsed becomes 300 and the
        // event reports the card present.
        if (change <= elapsed + static_cast<long>(timeoutMs)) {
            elapsed = change;
            state.event = stateAt(elapsed) | 0x2;
            return pcsc::kSuccess;
        }
        // With no change in time, the whole timeout passes and the event repeats the current state
        // without the 0x2 bit.
        elapsed += timeoutMs;
        state.event = now;
        return waitResult == pcsc::kSuccess ? pcsc::kTimeout : waitResult;
    }

    pcsc::Result connect(pcsc::Handle, const std::string&, pcsc::Handle& handle, std::uint32_t& active) override
    {
        calls.push_back("connect");
        // Handle 9 is given on success; begin, end, disconnect and transmit all check for it.
        handle = connectResult == pcsc::kSuccess ? 9 : 0;
        active = protocol;
        return connectResult;
    }
    pcsc::Result beginTransaction(pcsc::Handle handle) override { return note("begin", handle, beginResult); }
    pcsc::Result endTransaction(pcsc::Handle handle) override { return note("end", handle, pcsc::kSuccess); }
    pcsc::Result disconnect(pcsc::Handle handle) override { return note("disconnect", handle, pcsc::kSuccess); }

    pcsc::Result transmit(pcsc::Handle handle, std::uint32_t used, std::span<const std::uint8_t> command,
                          std::vector<std::uint8_t>& response) override
    {
        calls.push_back("transmit");
        EXPECT_EQ(handle, 9u);
        EXPECT_EQ(used, protocol);
        // The capacity is recorded before response is overwritten.
        receiveCapacity = response.size();
        const Apdu answer = card(Apdu(command.begin(), command.end()));
        // An empty answer from the card script stands for a removed card, and response is left as
        // it was.
        if (answer.empty())
            return 0x80100069; // removed
        response = answer;
        return pcsc::kSuccess;
    }

    pcsc::Result releaseContext(pcsc::Handle context) override
    {
        calls.push_back("release");
        EXPECT_EQ(context, 7u);
        return pcsc::kSuccess;
    }

    pcsc::Result listReaders(pcsc::Handle, std::vector<std::string>& readers) override
    {
        calls.push_back("list");
        readers = {"Vitale"};
        return pcsc::kSuccess;
    }

    std::optional<std::string> errorText(pcsc::Result result) override
    {
        const auto found = texts.find(result);
        return found == texts.end() ? std::nullopt : std::optional(found->second);
    }

    // Only exact matches are counted, so "status 250" and "status 0" are different calls.
    long count(const std::string& call) const { return std::count(calls.begin(), calls.end(), call); }

private:
    pcsc::Result note(const std::string& name, pcsc::Handle handle, pcsc::Result result)
    {
        calls.push_back(name);
        EXPECT_EQ(handle, 9u);
        return result;
    }

    std::uint32_t stateAt(long time) const
    {
        for (const auto& [from, until] : cardPresence)
            if (time >= from && time < until)
                return pcsc::kStatePresent;
        return 0x10; // empty
    }

    long nextChange(long time) const
    {
        // The earliest start or end after time, or kForever if the script holds no later change.
        long next = kForever;
        for (const auto& [from, until] : cardPresence) {
            if (from > time)
                next = std::min(next, from);
            if (until > time)
                next = std::min(next, until);
        }
        return next;
    }
};

// An apCV whose file holds `content`, read in one go.
std::function<Apdu(const Apdu&)> apcvHolding(const std::string& content)
{
    // content is captured by value, so the returned function doesn't depend on the caller's
    // string.
    return [content](const Apdu& command) {
        // A command whose instruction byte is 0xA4 is a select and simply succeeds. Any other
        // command is answered with the whole content followed by 90 00.
        if (command[1] == 0xA4)
            return Apdu{0x90, 0x00};
        Apdu response(content.begin(), content.end());
        response.insert(response.end(), {0x90, 0x00});
        return response;
    };
}

class Contactless : public ::testing::Test {
protected:
    Json::Value read(std::int32_t timeoutMs, const std::string& reader = "Lecteur NFC")
    {
        // A default time point serves as the origin; only the offset from it, service.elapsed,
        // matters.
        const Clock::time_point origin{};
        contactless::PcscSystem system{
            service, [this, origin] { return origin + std::chrono::milliseconds(service.elapsed); },
            [this](std::chrono::milliseconds pause) { service.elapsed += pause.count(); }, console};
        return contactless::readContactless(system, reader, timeoutMs);
    }

    static std::string compact(const Json::Value& value)
    {
        Json::StreamWriterBuilder builder;
        // One line without indentation, with accented text kept as UTF-8 rather than escaped, so
        // answers compare as literal strings.
        builder["indentation"] = "";
        builder["emitUTF8"] = true;
        return Json::writeString(builder, value);
    }

    FakeService service;
    std::ostringstream console;
};

TEST_F(Contactless, ReadsTheCardInTheReaderAndReleasesEverything)
{
    service.cardPresence = {{0, kForever}};
    service.card = apcvHolding("Vitale");
    // JsonCpp writes object keys in sorted order, hence data before status.
    EXPECT_EQ(compact(read(0)), R"({"data":"Vitale","status":"ok"})") << "a card already there is read at time-out 0";
    EXPECT_EQ(console.str(), "Connecté avec protocole T=1\nTransaction exclusive ouverte\n");
    // The receive buffer that the command hands to transmit holds 258 bytes.
    EXPECT_EQ(service.receiveCapacity, 258u);
    // Three exchanges with the card run inside the transaction opened by begin; end closes it
    // before disconnect and release.
    EXPECT_EQ(service.calls,
              (std::vector<std::string>{"establish", "status 0", "status 0", "connect", "begin", "transmit", "transmit",
                                        "transmit", "end", "disconnect", "release"}));
    EXPECT_EQ(service.elapsed, 100) << "the settle delay";
}

TEST_F(Contactless, WaitsInSlicesUntilTheCardComes)
{
    service.cardPresence = {{600, kForever}};
    service.card = apcvHolding("x");
    EXPECT_EQ(compact(read(5000)), R"({"data":"x","status":"ok"})");
    // Trace: the unaware query at 0 sees no card, and slices of 250 move the clock to 250 and then
    // 500. The next slice finds the card at 600. After the 100 ms settle, a zero-wait query
    // confirms the card, giving elapsed 700.
    EXPECT_EQ(
        std::vector<std::string>(service.calls.begin(), service.calls.begin() + 6),
        (std::vector<std::string>{"establish", "status 0", "status 250", "status 250", "status 250", "status 0"}));
    EXPECT_EQ(service.elapsed, 700);
}

TEST_F(Contactless, ACardOnlyPassingByIsNotRead)
{
    // The card is seen at 300, and the settle pause moves the clock to 400, where the zero-wait
    // check finds it gone, so waiting resumes. The second card arrives at 1000 and is confirmed
    // and read at 1100.
    service.cardPresence = {{300, 350}, {1000, kForever}};
    service.card = apcvHolding("x");
    EXPECT_EQ(compact(read(5000)), R"({"data":"x","status":"ok"})");
    EXPECT_EQ(service.elapsed, 1100);
}

struct TimeoutCase {
    const char* name;
    std::vector<std::pair<long, long>> presence;
    std::int32_t timeoutMs;
    long statusCalls; // zero-wait queries included
};

class ContactlessTimeout : public Contactless, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(ContactlessTimeout, AnswersTimeoutAndReleasesTheContext)
{
    service.cardPresence = GetParam().presence;
    EXPECT_EQ(compact(read(GetParam().timeoutMs)), R"({"status":"timeout"})");
    long statusCalls = 0;
    for (const auto& call : service.calls)
        statusCalls += call.rfind("status", 0) == 0;
    EXPECT_EQ(statusCalls, GetParam().statusCalls);
    EXPECT_EQ(service.calls.back(), "release");
    // A timeout never connects, so only the context is released and nothing is written to the
    // console.
    EXPECT_EQ(service.count("connect"), 0);
    EXPECT_EQ(console.str(), "");
}

INSTANTIATE_TEST_SUITE_P(Waits, ContactlessTimeout,
                         ::testing::Values(TimeoutCase{"no_card_time_out_0", {}, 0, 1},
                                           TimeoutCase{"no_card_negative_time_out", {}, -5, 1},
                                           TimeoutCase{"no_card_one_second", {}, 1000, 5},
                                           TimeoutCase{"card_after_the_time_out", {{1200, kForever}}, 1000, 5},
                                           TimeoutCase{"card_passing_by", {{300, 350}}, 800, 6}),
                         caseName);

TEST_F(Contactless, AnUnknownReaderIsAServiceError)
{
    service.unknownReader = true;
    // The unknown state ends the wait at the first query. The message quotes the failed call, its
    // code and the service's text.
    EXPECT_EQ(
        compact(read(1000, "Absent")),
        R"({"message":"PCSC Error : SCardGetStatusChange failed: 0x80100009 - Unknown reader specified.","status":"error"})");
    EXPECT_EQ(service.calls, (std::vector<std::string>{"establish", "status 0", "release"}));
}

struct FailureCase {
    const char* name;
    void (*arrange)(FakeService&);
    std::string message;
    std::vector<std::string> lastCalls; // how the command ended
};

class ContactlessFailure : public Contactless, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ContactlessFailure, AnswersTheErrorAndReleasesWhatWasTaken)
{
    // The card is present and holds data, so any failure comes only from what arrange changes.
    service.cardPresence = {{0, kForever}};
    service.card = apcvHolding("data");
    GetParam().arrange(service);
    const Json::Value answer = read(1000);
    EXPECT_EQ(answer["status"], "error");
    EXPECT_EQ(answer["message"], "PCSC Error : " + GetParam().message);
    const auto& last = GetParam().lastCalls;
    // Only the tail of the call list is compared, since the earlier calls depend on where the
    // failure hit.
    ASSERT_GE(service.calls.size(), last.size());
    EXPECT_EQ(
        std::vector<std::string>(service.calls.end() - static_cast<std::ptrdiff_t>(last.size()), service.calls.end()),
        last);
    // Whatever the failure, the context and the card are each released at most once.
    EXPECT_LE(service.count("release"), 1);
    EXPECT_LE(service.count("disconnect"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ContactlessFailure,
    ::testing::Values(FailureCase{"no_service",
                                  [](FakeService& s) {
                                      // Without a context, establish is the only call and nothing
                                      // is released.
                                      s.establishResult = 0x8010001D;
                                      s.texts[0x8010001D] = "Service not available.";
                                  },
                                  "SCardEstablishContext failed: 0x8010001d - Service not available.",
                                  {"establish"}},
                      FailureCase{"wait_failure_without_text",
                                  [](FakeService& s) {
                                      // No card ever comes, and the first 250 ms slice after the
                                      // zero-wait query fails with a code that has no text, so the
                                      // message stops at the code.
                                      s.cardPresence.clear();
                                      s.waitResult = 0x80100017;
                                  },
                                  "SCardGetStatusChange failed: 0x80100017",
                                  {"status 250", "release"}},
                      FailureCase{"connect_refused",
                                  [](FakeService& s) { s.connectResult = 0x8010000B; },
                                  "SCardConnect failed: 0x8010000b",
                                  {"connect", "release"}},
                      FailureCase{"transaction_refused",
                                  [](FakeService& s) { s.beginResult = 0x80100068; },
                                  "SCardBeginTransaction failed: 0x80100068",
                                  {"begin", "end", "disconnect", "release"}},
                      FailureCase{"card_removed",
                                  [](FakeService& s) { s.card = [](const Apdu&) { return Apdu{}; }; },
                                  "SCardTransmit failed: 0x80100069",
                                  {"transmit", "end", "disconnect", "release"}},
                      FailureCase{"application_refused",
                                  [](FakeService& s) { s.card = [](const Apdu&) {
                                                           // The card refuses every command with 6A 82, and the
                                                           // message shows that status word byte by byte.
                                                           return Apdu{0x6A, 0x82};
                                                       }; },
                                  "SELECT APPLICATION échoué: SW=6A 82",
                                  {"transmit", "end", "disconnect", "release"}}),
    caseName);

struct ProtocolCase {
    std::uint32_t protocol;
    const char* line;
};

class ContactlessProtocol : public Contactless, public ::testing::WithParamInterface<ProtocolCase> {};

TEST_P(ContactlessProtocol, IsToldOnTheStandardOutput)
{
    service.cardPresence = {{0, kForever}};
    // The card's content is empty, because only the console lines are checked.
    service.card = apcvHolding("");
    service.protocol = GetParam().protocol;
    read(0);
    EXPECT_EQ(console.str(), std::string(GetParam().line) + "\nTransaction exclusive ouverte\n");
}

// The protocol returned by connect decides the T= line: 1 gives T=0, while 2 and 0x10000 both give
// T=1.
INSTANTIATE_TEST_SUITE_P(Protocols, ContactlessProtocol,
                         ::testing::Values(ProtocolCase{1, "Connecté avec protocole T=0"},
                                           ProtocolCase{2, "Connecté avec protocole T=1"},
                                           ProtocolCase{0x10000, "Connecté avec protocole T=1"}));

// The service's reader list as it may come: well formed, empty, or cut short without its last NULs.
TEST(ReaderNames, ReadWithinTheListsBytes)
{
    using platform::pcsc::readerNames;
    using Names = std::vector<std::string>;
    // The bytes are viewed with their explicit length, so embedded NULs and a missing terminator
    // are kept.
    const auto of = [](std::string_view bytes) { return std::span<const char>(bytes.data(), bytes.size()); };
    // 29 bytes: two names, each followed by a NUL, then the closing NUL.
    EXPECT_EQ(readerNames(of({"Vitale\0Lecteur sans contact\0\0", 29})), (Names{"Vitale", "Lecteur sans contact"}));
    EXPECT_EQ(readerNames(of({"\0", 1})), Names{});
    EXPECT_EQ(readerNames(of("")), Names{});
    // Cut after "Lect" with no NUL, the last name is read up to the end of the bytes.
    EXPECT_EQ(readerNames(of({"Vitale\0Lect", 11})), (Names{"Vitale", "Lect"}));
}

} // namespace
