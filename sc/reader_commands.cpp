// Commands 17 to 20 and 22 to 24: reader sessions, cards, Vitale reads and dictionary look-ups. Library
// failures answer the error shape with the library's codes; an unknown handle reaches the frame.

#include "core/answers.h"
#include "core/host.h"
#include "sc/commands.h"
#include "sc/reader_api.h"
#include "utils/encoding.h"

#include <variant>

namespace {

// Both library codes go into the error answer unchanged, the call's result first and its error
// out-parameter second.
std::string errorAnswer(const sc::ApiLecError& failure)
{
    return answers::error(failure.return_code, failure.error_code);
}

// etat_carte is always in the result, while code_civilite and nom_patronyme appear only when the
// status carries them, so a card without a holder name answers just its state.
std::string cardAnswer(const sc::StatusCard& status)
{
    HandJson result;
    result.integer("etat_carte", status.etat_carte);
    if (status.code_civilite)
        result.text("code_civilite", *status.code_civilite);
    if (status.nom_patronyme)
        result.text("nom_patronyme", *status.nom_patronyme);
    return answers::okResult(result.str());
}

// The read bytes are sent base64-encoded under "xml_b64", so any byte value survives the text
// answer.
std::string dataResult(const std::string& bytes)
{
    return HandJson().text("xml_b64", utils::encodeBase64(bytes)).str();
}

// A read has three outcomes: plain bytes answer ok, a warning answers warn with both codes and
// still carries the data, and whatever is neither is the error alternative.
std::string readAnswer(const sc::ReadOutcome& outcome)
{
    if (const auto* bytes = std::get_if<std::string>(&outcome))
        return answers::okResult(dataResult(*bytes));
    if (const auto* warning = std::get_if<sc::ApiLecWarning<std::string>>(&outcome))
        return answers::warn(warning->return_code, warning->error_code, dataResult(warning->value));
    return errorAnswer(std::get<sc::ApiLecError>(outcome));
}

} // namespace

// Parameter 1 goes to openSession unchanged, and the handle it gives is the one the host passes to
// the other reader commands.
void LibKavo_ApiLecCreateSession(PaParams params)
{
    const auto outcome = sc::openSession(host::readInteger(params, 1));
    if (const auto* handle = std::get_if<std::uint16_t>(&outcome))
        host::answerText(params, answers::okResult(*handle));
    else
        host::answerText(params, errorAnswer(std::get<sc::ApiLecError>(outcome)));
}

void LibKavo_ApiLecDestroySession(PaParams params)
{
    // closeSession gives nothing back, so the host is answered ok whatever the handle was.
    sc::closeSession(host::readInteger(params, 1));
    host::answerText(params, answers::ok());
}

void LibKavo_ApiLecInsertCard(PaParams params)
{
    const auto outcome = sc::insertCard(host::readInteger(params, 1));
    if (const auto* status = std::get_if<sc::StatusCard>(&outcome))
        host::answerText(params, cardAnswer(*status));
    else
        host::answerText(params, errorAnswer(std::get<sc::ApiLecError>(outcome)));
}

void LibKavo_ApiLecReleaseCard(PaParams params)
{
    // An empty optional means the card was released, so the answer is ok.
    const auto failure = sc::releaseCard(host::readInteger(params, 1));
    host::answerText(params, failure ? errorAnswer(*failure) : answers::ok());
}

void LibKavo_ApiLecReadVitale(PaParams params)
{
    // Parameters 1 and 2 are passed as they are to readVitale, and the outcome is answered like
    // the identification read below.
    host::answerText(params, readAnswer(sc::readVitale(host::readInteger(params, 1), host::readInteger(params, 2))));
}

void LibKavo_ApiLecReadVitaleIdent(PaParams params)
{
    host::answerText(params, readAnswer(sc::readVitaleIdentification(host::readInteger(params, 1))));
}

void LibKavo_ApiLecDictionary(PaParams params)
{
    // One integer and two UTF-8 texts go to the look-up, and the label found is answered under
    // "libelle".
    const auto outcome =
        sc::dictionaryLabel(host::readInteger(params, 1), host::readTextUtf8(params, 2), host::readTextUtf8(params, 3));
    if (const auto* label = std::get_if<std::string>(&outcome))
        host::answerText(params, answers::okResult(HandJson().text("libelle", *label).str()));
    else
        host::answerText(params, errorAnswer(std::get<sc::ApiLecError>(outcome)));
}
