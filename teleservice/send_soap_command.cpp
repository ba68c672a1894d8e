// Command 15: posts a SOAP text the host prepared and answers the insurer's answer with the times of the
// exchange. The exchange is dumped as command 5's, in the folder of the service whose action the request
// carries.

#include "core/answers.h"
#include "core/host.h"
#include "log/logger.h"
#include "teleservice/answer_check.h"
#include "teleservice/commands.h"
#include "teleservice/request_action.h"
#include "transport/dump_files.h"
#include "transport/http.h"
#include "utils/time.h"

#include <json/value.h>

namespace {

// The member "mutual" of the options: "cert" is required, "key" and "password" are optional.
std::optional<core::MutualTls> mutualTls(const utils::json::JsonValue& options)
{
    const auto mutual = options.find("mutual");
    if (!mutual)
        return std::nullopt;
    core::MutualTls tls;
    if (const auto key = mutual->find("key"))
        tls.key = key->asString();
    if (const auto password = mutual->find("password"))
        tls.password = password->asString();
    // Looked up from the top, so that a missing member is named by its whole path.
    tls.cert = options.at_unwrap("mutual", "cert").asString();
    return tls;
}

std::string answerTime(std::chrono::system_clock::time_point when)
{
    return utils::localTimestamp(utils::toTicks(when));
}

} // namespace

void LibKavo_SendSoap(PaParams params)
{
    core::SoapRequest request;
    request.envelope = host::readTextUtf8(params, 1);
    const utils::json::JsonValue options = host::readJson(params, 2);
    request.mutualTls = mutualTls(options);
    request.dumpFolder = transport::prepareDumpFolder(teleservice::requestDumpFolder(request.envelope));

    const core::SoapAnswer answer = transport::http().postSoap(request);
    // The body itself is in the log once already ("Retour corps").
    logger::debug("SOAP de retour : {} octets", answer.body.size());
    teleservice::checkAnswer(answer.body);

    Json::Value result = answers::json::ok(answer.body);
    result["horodatage"]["DH_requete"] = answerTime(answer.requested);
    result["horodatage"]["DH_reponse"] = answerTime(answer.answered);
    host::answerJson(params, result);
}
