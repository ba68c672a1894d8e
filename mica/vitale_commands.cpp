// Commands 4 and 26: the ones that reach MICA directly.

#include "core/answers.h"
#include "core/host.h"
#include "core/plugin_exception.h"
#include "core/reader_assignment.h"
#include "mica/binding.h"
#include "mica/codes.h"
#include "mica/commands.h"
#include "mica/mica_api.h"
#include "mica/vitale_check.h"

#include <json/value.h>

#include <cstring>

// A code outside the version table, 0 or kNotAvailable among them, answers the text up to its
// first NUL or 16 bytes; the zeroed buffer gives the empty text when nothing was written.
void LibKavo_MicaVersion(PaParams params)
{
    char version[mica::kVersionBufferSize] = {};
    const std::uint16_t code = mica::MICA_LireVersion(version);
    if (const auto text = mica::versionCodeText(code))
        throw PluginException(std::string(*text), code);
    host::answerText(params, std::string_view(version, strnlen(version, sizeof version)));
}

// Each failure becomes a JSON error answer: a PluginException keeps its code, any other
// std::exception keeps its message. The host therefore always receives an answer. Parameter 1 is
// the expected serial number.
void LibKavo_CheckVitale(PaParams params)
{
    Json::Value answer;
    try {
        mica::verifyVitale(host::readTextUtf8(params, 1), core::readerAssignment().applied.vitale);
        answer = answers::json::ok(true);
    } catch (const PluginException& e) {
        answer = answers::json::error(e);
    } catch (const std::exception& e) {
        answer = answers::json::error(e.what());
    }
    host::answerJson(params, answer);
}
