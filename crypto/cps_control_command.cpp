// Command 21: the CPS card checked with a code through the reader library, on one of its sessions.

#include "core/answers.h"
#include "core/host.h"
#include "core/plugin_exception.h"
#include "crypto/commands.h"
#include "crypto/card_access.h"
#include "sc/reader_api.h"
#include "utils/secret.h"

#include "utils/json/json.h"

#include <variant>

namespace {

// The code given with the command, else the stored digits, expired or not. Forgotten digits are gone:
// the command refuses rather than present the card a code it knows nothing of.
std::string codeToPresent(const utils::json::JsonValue& options)
{
    if (options.get()->isObject()) {
        if (const auto given = options.find("code_cps"))
            return given->asString();
    }
    const auto& stored = crypto::card().code();
    if (!stored.digits().empty())
        return std::string(stored.digits());
    throw stored.guardFailure();
}

std::string controlAnswer(const sc::ControlCPS& control)
{
    return answers::okResult(HandJson()
                                 .text("date_fin_validite", control.date_fin_validite)
                                 .text("ident_app", control.ident_app)
                                 .raw("is_real", control.is_real ? "true" : "false")
                                 .integer("present_pin_code", control.present_pin_code)
                                 .integer("type_carte", control.type_carte)
                                 .str());
}

} // namespace

void LibKavo_ApiLecControlCPS(PaParams params)
{
    const std::int32_t handle = host::readInteger(params, 1);
    std::string code = codeToPresent(host::readJson(params, 2));
    std::variant<sc::ControlCPS, sc::ErrControlCPS> outcome;
    {
        const utils::WipeOnExit wiped(code);
        outcome = sc::controlCps(handle, code);
    }
    if (const auto* control = std::get_if<sc::ControlCPS>(&outcome)) {
        host::answerText(params, controlAnswer(*control));
        return;
    }
    const auto& failure = std::get<sc::ErrControlCPS>(outcome);
    host::answerText(params, answers::cpsControlError(failure.return_code, failure.error_code, failure.present_pin_code));
}
