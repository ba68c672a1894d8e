#pragma once
// Reading host parameters and answering the host.

#include "core/pa_params.h"

#include "utils/json/json.h"

#include <json/value.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// Captures the callback of the initialisation block and writes back the interface version.
void captureInitBlock(void* parameters);

std::int32_t readInteger(const PaParams& params, int n);
std::u16string readText(const PaParams& params, int n);
std::string readTextUtf8(const PaParams& params, int n);
// Parsed leniently: invalid JSON gives what was read before the error, the empty text a null value. Nesting
// deeper than utils::json::kMaxNesting throws PluginException (code -1) "JSON invalide (ligne L, colonne C) :
// plus de 512 niveaux d'imbrication".
utils::json::JsonValue readJson(const PaParams& params, int n);
// Parsed as a whole: PluginException (code -1) "JSON invalide (ligne L, colonne C) : ..." when the text is
// not one JSON value with nothing after it or nests too deep (as readJson); the empty text gives a null value.
utils::json::JsonValue readWholeJson(const PaParams& params, int n);

void answerText(const PaParams& params, std::u16string_view text);
void answerText(const PaParams& params, std::string_view utf8);
void answerText(const PaParams& params, const char* utf8);
// The value as the library's default stream writer writes it (members sorted, tabs).
std::string jsonText(const Json::Value& value);
// Answers jsonText(value).
void answerJson(const PaParams& params, const Json::Value& value);

// The error field of this thread's last set-text call.
std::int16_t lastError();

} // namespace host
