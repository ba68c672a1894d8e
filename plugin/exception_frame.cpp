/*
 * Runs one call's work and turns any exception into log lines, a reset of the stored card code
 * and, for a command, an error answer. Catch clauses go from most to least specific, so a crypto
 * exception keeps its own code and log.
 */
#include "plugin/exception_frame.h"

#include "core/answers.h"
#include "core/host.h"
#include "core/plugin_exception.h"
#include "crypto/card_access.h"
#include "crypto/exception.h"
#include "log/logger.h"

namespace {

void answerFailure(std::int32_t selector, const PaParams& params, const std::string& text)
{
    // Selectors of 0 and below, such as start-up and shutdown, have no result to answer.
    if (selector > 0)
        host::answerText(params, text);
}

} // namespace

void runInExceptionFrame(std::int32_t selector, const PaParams& params, const std::function<void()>& work)
{
    try {
        work();
    } catch (const crypto::Exception& e) {
        const std::string text = answers::errorText(e.message(), e.code());
        e.log();
        // Only a crypto failure hands its exception over when the code is forgotten; the other
        // branches pass null.
        crypto::card().forgetCodeAfter(&e);
        logger::error("Crypto Exception.");
        logger::error("Message : {}", e.message());
        answerFailure(selector, params, text);
    } catch (const PluginException& e) {
        const std::string text = answers::errorText(e.message());
        logger::error("Plugin Exception caught.");
        crypto::card().forgetCodeAfter(nullptr);
        logger::error("Message : {}", e.message());
        answerFailure(selector, params, text);
    } catch (const std::exception& e) {
        const std::string text = answers::errorText(e.what());
        logger::error("Exception caught.");
        crypto::card().forgetCodeAfter(nullptr);
        logger::error("Message : {}", e.what());
        answerFailure(selector, params, text);
    } catch (...) {
        // An exception of unknown type has no message, so a fixed text and code -42 are answered.
        const std::string text = answers::errorText("Standard Exception.", -42);
        crypto::card().forgetCodeAfter(nullptr);
        logger::error("Standard Exception.");
        answerFailure(selector, params, text);
    }
}
