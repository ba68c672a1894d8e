#pragma once
// Command 31's work: waits for a card on a PC/SC reader, reads its Vitale application and says how it
// went, in the answer written by the JSON library.

#include "sc/pcsc_card.h"

#include <json/value.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace sc {

// {"status":"ok","data":text}, {"status":"timeout"} or {"status":"error","message":"PCSC Error : ..."}.
// Nothing of the service is held afterwards.
Json::Value readContactless(const PcscSystem& system, const std::string& reader, std::int32_t timeoutMs);

// The bytes as the answer's text: unchanged when they are valid UTF-8, otherwise each byte becomes the
// character of the same value, so that the host can always recover them.
std::string contactlessDataText(std::string_view bytes);

} // namespace sc
