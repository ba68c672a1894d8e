// The contactless reader's card: a card is present at once and each APDU is answered with the next
// response of the input, a length byte followed by that many bytes.
#include "fuzz/target.h"

#include "contactless/contactless.h"

#include <json/writer.h>

#include <algorithm>
#include <sstream>

namespace {

namespace pcsc = platform::pcsc;

// A smart card service for the reader code: every call succeeds with fixed handles and one reader
// name, except transmit, which answers from the scripted bytes.
class ScriptedService : public platform::SmartCardService {
public:
    explicit ScriptedService(std::string_view script) : script_(script) {}

    pcsc::Result establishContext(pcsc::Handle& context) override
    {
        context = 1;
        return pcsc::kSuccess;
    }
    pcsc::Result getStatusChange(pcsc::Handle, std::uint32_t, const std::string&, pcsc::ReaderState& state) override
    {
        // Reports the card as present at the first wait, so the reader never loops waiting for a
        // card.
        state.event = pcsc::kStatePresent | 0x2;
        return pcsc::kSuccess;
    }
    pcsc::Result connect(pcsc::Handle, const std::string&, pcsc::Handle& card, std::uint32_t& protocol) override
    {
        card = 2;
        protocol = 2;
        return pcsc::kSuccess;
    }
    pcsc::Result beginTransaction(pcsc::Handle) override { return pcsc::kSuccess; }
    pcsc::Result endTransaction(pcsc::Handle) override { return pcsc::kSuccess; }
    pcsc::Result disconnect(pcsc::Handle) override { return pcsc::kSuccess; }
    pcsc::Result transmit(pcsc::Handle, std::uint32_t, std::span<const std::uint8_t>,
                          std::vector<std::uint8_t>& response) override
    {
        // An exhausted script fails every later transmit, which ends the exchange instead of
        // repeating an answer.
        if (script_.empty())
            return 0x80100016; // not transacted: the card went away
        // The length byte is clipped to the bytes left: a script "\x05ab" gives a response of the
        // two bytes "ab".
        const std::size_t length = std::min<std::size_t>(static_cast<unsigned char>(script_[0]), script_.size() - 1);
        // The response's size on entry acts as the caller's buffer, so bytes beyond it are
        // dropped: length 10 into a response of size 4 copies 4 bytes.
        const std::size_t kept = std::min(length, response.size());
        response.assign(script_.begin() + 1, script_.begin() + 1 + static_cast<std::ptrdiff_t>(kept));
        // The whole declared length is consumed even when fewer bytes were kept, so the next
        // response starts after it: length 10 removes 11 bytes.
        script_.remove_prefix(1 + length);
        return pcsc::kSuccess;
    }
    pcsc::Result releaseContext(pcsc::Handle) override { return pcsc::kSuccess; }
    pcsc::Result listReaders(pcsc::Handle, std::vector<std::string>& readers) override
    {
        readers = {"Lecteur sans contact"};
        return pcsc::kSuccess;
    }
    std::optional<std::string> errorText(pcsc::Result) override { return std::nullopt; }

private:
    // A view into the fuzzer's input, which outlives the service within one run.
    std::string_view script_;
};

} // namespace

KAVO_FUZZ_TARGET("contactless")(const std::uint8_t* data, std::size_t size)
{
    ScriptedService service(fuzz::text(data, size));
    std::ostringstream console;
    // Simulated time that moves only when the reader pauses, so its waits and timeouts cost no
    // real time and repeat identically.
    auto now = std::chrono::steady_clock::time_point();
    const contactless::PcscSystem system{service, [&now] { return now; },
                                [&now](std::chrono::milliseconds pause) { now += pause; }, console};
    const Json::Value answer = contactless::readContactless(system, "Fuzz Reader 00 00", 1000);
    (void)Json::writeString(Json::StreamWriterBuilder(), answer);
    return 0;
}
