// Commands 3, 4, 14 and 26: the ones that reach MICA directly.

#include "assertion/cps_assertion.h"
#include "crypto/session.h"
#include "log/logger.h"
#include "mica/binding.h"
#include "mica/codes.h"
#include "mica/mica_api.h"
#include "mica/vitale_check.h"
#include "plugin/commands.h"
#include "plugin/host.h"
#include "plugin/plugin_exception.h"

#include <json/value.h>
#include <pugixml.hpp>

#include <cstring>
#include <sstream>

namespace {

// The C-level crypto close step; it holds no state of its own.
void closeCrypto()
{
    logger::printfDebug("CloseCrypto start ...");
    logger::printfDebug("CloseCrypto end ...");
}

// Checks that the card the Vitale assertion names is in the reader, and answers the assertion written
// again without indentation or declaration.
std::string checkedVitaleAssertion(const std::string& assertion)
{
    pugi::xml_document document;
    document.load_string(assertion.c_str());
    const pugi::xpath_node nameId = document.select_node("Assertion/Subject/NameID[@NameQualifier='VITALE']");
    mica::verifyVitale(nameId.node().text().get());
    std::ostringstream out;
    document.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

Json::Value checkFailure(const PluginException& e)
{
    Json::Value error(Json::objectValue);
    error["what"] = e.message();
    error["code"] = e.code();
    Json::Value answer(Json::objectValue);
    answer["status"] = "error";
    answer["error"] = error;
    return answer;
}

Json::Value checkFailure(const std::exception& e)
{
    Json::Value answer(Json::objectValue);
    answer["status"] = "error";
    answer["error"] = *e.what() ? e.what() : "Unknown exception";
    return answer;
}

} // namespace

void LibKavo_Close(PaParams params)
{
    crypto::releaseProcessSession();
    closeCrypto();
    if (mica::MICA_Terminer() == mica::kInternalError)
        throw PluginException(std::string(mica::kClosingInternalErrorText), mica::kInternalError);
    // The HTTP client handle is destroyed here, once the plug-in holds one.
    host::answerText(params, "{}");
}

void LibKavo_MicaVersion(PaParams params)
{
    char version[mica::kVersionBufferSize] = {};
    const std::uint16_t code = mica::MICA_LireVersion(version);
    if (const auto text = mica::versionCodeText(code))
        throw PluginException(std::string(*text), code);
    host::answerText(params, std::string_view(version, strnlen(version, sizeof version)));
}

void LibKavo_AssertionVitale(PaParams params)
{
    std::string cps = host::readTextUtf8(params, 1);
    std::string vitale = host::readTextUtf8(params, 2);
    if (!vitale.empty())
        vitale = checkedVitaleAssertion(vitale);
    if (!cps.empty())
        cps = assertion::signedTemplateAssertion(cps);
    host::answerText(params, cps + vitale);
}

void LibKavo_CheckVitale(PaParams params)
{
    Json::Value answer(Json::objectValue);
    try {
        mica::verifyVitale(host::readTextUtf8(params, 1));
        answer["status"] = "ok";
        answer["result"] = true;
    } catch (const PluginException& e) {
        answer = checkFailure(e);
    } catch (const std::exception& e) {
        answer = checkFailure(e);
    }
    host::answerJson(params, answer);
}
