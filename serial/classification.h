#pragma once
// What a scanned code is: a phone Vitale application code (apCV), an e-prescription, a GS1 element string
// or unknown.

#include <json/value.h>

#include <string>

namespace serial {

// {"status":"ok","raw":code,"type":"apcv"|"e-prescription"|"unknown"}, or for a GS1 string
// {"status":"ok","raw":code,"type":"gs1","gs1":ais,"unparsed":rest or null}. One trailing carriage
// return is left out of "raw". A GS1 date that is not a number fails like the standard conversion.
Json::Value classifyCode(std::string code);

} // namespace serial
