/*
 * Runs one contactless read, from opening the PC/SC service to releasing the card, and turns every
 * std::exception into an error answer.
 */
#include "contactless/contactless.h"

#include "core/answers.h"
#include "utils/encoding.h"

#include <fmt/format.h>

#include <exception>

namespace contactless {

// The steps run in order: context, wait, connect, then the reads. A time-out answers before any
// connection is made, and the card's destructor releases what was opened on every path.
Json::Value readContactless(const PcscSystem& system, const std::string& reader, std::int32_t timeoutMs)
{
    try {
        PcscCard card(system);
        card.establishContext();
        if (!card.waitForCard(reader, timeoutMs))
            return answers::json::status("timeout");
        card.connect(reader);
        const std::string content =
            readApcvFile([&card](const Apdu& command) { return card.transmit(command); }, system.now);
        card.releaseCard();
        Json::Value answer = answers::json::status("ok");
        answer["data"] = utils::bytesAsText(content);
        return answer;
    } catch (const std::exception& e) {
        Json::Value answer = answers::json::status("error");
        answer["message"] = fmt::format("PCSC Error : {}", e.what());
        return answer;
    }
}

} // namespace contactless
