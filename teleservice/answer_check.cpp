/*
 * Accepts the insurer's reply or refuses it. checkAnswer runs the XML reader's well-formedness
 * check and turns its NotWellFormed fault into answerRefusal's PluginException. answerRefusal also
 * logs the message as an error before returning it.
 */
#include "teleservice/answer_check.h"

#include "log/logger.h"

#include <fmt/format.h>

namespace teleservice {

PluginException answerRefusal(const xml::NotWellFormed& fault)
{
    using Kind = xml::NotWellFormed::Kind;
    std::string what;
    // Each kind gives the middle of one French sentence; noElement has no byte offset to report.
    switch (fault.kind()) {
    case Kind::notUtf8:
        what = fmt::format("n'est pas de l'UTF-8 valide ({} à l'octet {})", fault.reason(), fault.offset());
        break;
    case Kind::incomplete:
        what = fmt::format("n'est pas un document XML complet ({}, à l'octet {})", fault.reason(), fault.offset());
        break;
    case Kind::malformed:
        what = fmt::format("n'est pas un document XML bien formé ({}, à l'octet {})", fault.reason(), fault.offset());
        break;
    case Kind::noElement:
        what = "n'est pas un document XML (aucun élément)";
        break;
    }
    const std::string message = fmt::format("La réponse du web service {} : elle est refusée.", what);
    logger::error("{}", message);
    // The exception carries code -1 with the same text that was logged.
    return PluginException(message, -1);
}

void checkAnswer(std::string_view reply)
{
    try {
        xml::checkWellFormed(reply);
    } catch (const xml::NotWellFormed& fault) {
        throw answerRefusal(fault);
    }
}

} // namespace teleservice
