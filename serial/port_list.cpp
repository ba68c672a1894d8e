/*
 * Builds the JSON answer for the serial port list, with one item per port holding its name, its
 * description and a USB id text built from the vendor and product ids.
 */
#include "serial/port_list.h"

#include <fmt/format.h>

namespace serial {

std::string usbIdText(std::int32_t vid, std::int32_t pid)
{
    // Only a vendor id of -1 gives an empty text, and the product id is not checked.
    if (vid == -1)
        return {};
    // An unknown product id shows as its 32-bit pattern, FFFFFFFF.
    return fmt::format("VID:0x{:04X}  PID:0x{:04X}", static_cast<std::uint32_t>(vid), static_cast<std::uint32_t>(pid));
}

Json::Value portListAnswer(const std::vector<platform::SerialPortInfo>& ports)
{
    Json::Value answer(Json::objectValue);
    if (ports.empty()) {
        answer["status"] = "error";
        answer["message"] = "No serial detected";
        return answer;
    }
    answer["status"] = "ok";
    // list refers to the array stored in answer, so each append lands in the answer itself.
    Json::Value& list = answer["ports"] = Json::Value(Json::arrayValue);
    for (const auto& port : ports) {
        Json::Value item(Json::objectValue);
        item["name"] = port.name;
        item["description"] = port.description;
        item["id"] = usbIdText(port.vid, port.pid);
        list.append(std::move(item));
    }
    return answer;
}

} // namespace serial
