// Command 27: the card's data objects under a label, decoded into JSON.

#include "core/answers.h"
#include "core/host.h"
#include "core/plugin_exception.h"
#include "crypto/card_access.h"
#include "crypto/commands.h"
#include "crypto/data_object_decoder.h"
#include "crypto/exception.h"

#include <json/value.h>

#include <optional>
#include <variant>

namespace {

// The objects, read on the card session opened (and logged in for private objects when a valid code is
// stored) for them. A failure to open or log in is answered by the command itself; the card owner has
// forgotten a code the card may have refused.
std::optional<crypto::DataObjects> readObjects(const PaParams& params, const crypto::DataObjectQuery& query)
{
    try {
        return crypto::card().readObjects(query);
    } catch (const crypto::Exception& e) {
        host::answerJson(params, answers::json::error(e.message()));
    } catch (const PluginException& e) {
        host::answerJson(params, answers::json::error(e.message()));
    }
    return std::nullopt;
}

} // namespace

void LibKavo_SignCPS(PaParams params)
{
    const std::string label = host::readTextUtf8(params, 1);
    // Every option has a default: jsoncpp's lookups with a default say it best.
    const Json::Value options = *host::readJson(params, 2).get();
    const bool wantsPrivate = options.isObject() && options.get("private", false).asBool();
    const Json::Value format = options.isObject() ? options.get("format", Json::Value()) : Json::Value();

    const auto read = readObjects(params, {crypto::pkcs11::CKO_DATA, wantsPrivate, label});
    if (!read)
        return;
    const auto& found = *read;
    if (const auto* rv = std::get_if<crypto::pkcs11::CK_RV>(&found)) {
        Json::Value failed = answers::json::status("error");
        failed["error"]["description"] = "Cryptoki error";
        failed["error"]["code"] = static_cast<Json::UInt64>(*rv);
        host::answerJson(params, failed);
        return;
    }
    const auto& values = std::get<std::vector<crypto::Bytes>>(found);
    if (values.empty()) {
        Json::Value empty = answers::json::status("warn");
        empty["warn"] = "Objet vide ou non trouvé";
        empty["result"] = Json::Value(Json::arrayValue);
        host::answerJson(params, empty);
        return;
    }
    Json::Value decoded(Json::arrayValue);
    for (const auto& value : values)
        decoded.append(crypto::decodeDataObject(value, format));
    host::answerJson(params, answers::json::ok(std::move(decoded)));
}
