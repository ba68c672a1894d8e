#pragma once
// The answer of the serial port list.

#include "platform/serial_ports.h"

#include <json/value.h>

#include <cstdint>
#include <string>
#include <vector>

namespace serial {

// "VID:0x0403  PID:0x6001" (two blanks) when the vendor id is known, whatever the product id; else empty.
std::string usbIdText(std::int32_t vid, std::int32_t pid);

// {"status":"ok","ports":[{"name","description","id"}...]} in list order, or
// {"status":"error","message":"No serial detected"} for an empty list.
Json::Value portListAnswer(const std::vector<platform::SerialPortInfo>& ports);

} // namespace serial
