#pragma once
// The reader library's operations on the plug-in's sessions. Library failures come back as records,
// never as exceptions; an unknown handle throws std::out_of_range (see sessionFor).

#include "sc/records.h"

#include <cstdint>
#include <optional>
#include <string>

namespace sc {

// Opens a session on a card kind (0 CPS, 1 Vitale) and answers its new handle. Another kind calls
// nothing and fails with 65535 / 65535.
Outcome<std::uint16_t> openSession(std::int32_t kind);
// Closes the session if there is one; the library's answer does not matter.
void closeSession(std::int32_t handle);

// Waits for the card of the session's kind, at most the reader time-out.
Outcome<StatusCard> insertCard(std::int32_t handle);
// Waits for the card's removal, at most the reader time-out. None on success.
std::optional<ApiLecError> releaseCard(std::int32_t handle);

// Reads the Vitale card of a Vitale session, with the CPS session of `cpsHandle` (0: none).
ReadOutcome readVitale(std::int32_t vitaleHandle, std::int32_t cpsHandle);
// Reads the identification part of the Vitale card of a Vitale session.
ReadOutcome readVitaleIdentification(std::int32_t vitaleHandle);

// Checks the CPS card of a CPS session with its code.
std::variant<ControlCPS, ErrControlCPS> controlCps(std::int32_t cpsHandle, const std::string& pin);

// The label of a dictionary entry, in UTF-8. A number outside 16 bits calls nothing and fails with
// 65535 / 65535.
Outcome<std::string> dictionaryLabel(std::int32_t number, const std::string& text1, const std::string& text2);

// The library's information block, an XML text as the library wrote it; none when the call fails.
std::optional<std::string> informationBlock();

} // namespace sc
