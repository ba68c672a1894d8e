/*
 * Restarts MICA at start-up, MICA_Terminer first and then MICA_Init with a null argument, logging
 * the outcome.
 */
#include "mica/startup.h"

#include "log/logger.h"
#include "mica/binding.h"
#include "mica/codes.h"

namespace mica {

void startMica()
{
    // Only an internal error stops here; any other code, even kNotAvailable when MICA is absent,
    // goes on to Init.
    if (MICA_Terminer() == kInternalError) {
        logger::error("{}", kStartupInternalErrorText);
        logger::info("    => Erreur.");
        return;
    }
    const std::uint16_t code = MICA_Init(nullptr);
    if (code != 0) {
        logger::error("  Erreur mica ({}): {}", code, startupCodeText(code));
        logger::info("    => Erreur.");
        return;
    }
    logger::info("    => OK.");
}

} // namespace mica
