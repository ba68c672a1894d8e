#pragma once
// Command 31's work: waits for a card on a PC/SC reader, reads its Vitale application and says how it
// went, in the answer written by the JSON library.

#include "contactless/pcsc_card.h"

#include <json/value.h>

#include <cstdint>
#include <string>

namespace contactless {

// {"status":"ok","data":text}, {"status":"timeout"} or {"status":"error","message":"PCSC Error : ..."}.
// Nothing of the service is held afterwards.
Json::Value readContactless(const PcscSystem& system, const std::string& reader, std::int32_t timeoutMs);

} // namespace contactless
