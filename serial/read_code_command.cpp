// Command 30: opens a scanner's port, waits for one code, closes the port and answers the code with what
// it is.

#include "core/answers.h"
#include "core/host.h"
#include "log/logger.h"
#include "platform/serial_port.h"
#include "serial/classification.h"
#include "serial/code_reader.h"
#include "serial/commands.h"

#include <fmt/format.h>

namespace {

Json::Value openFailure(std::int32_t code)
{
    Json::Value answer = answers::json::status("error");
    answer["message"] = fmt::format("Unable to open serial port error : {}", code);
    return answer;
}

Json::Value readSerialCode(const std::string& portName, serial::ReadTimes times)
{
    std::string code;
    {
        platform::SerialPort port;
        const platform::SerialOpenResult opened = port.open(portName);
        if (opened.code != platform::kSerialOpened) {
            logger::warn("Ouverture du port série {} impossible ({}) : {}", portName, opened.code, opened.failure);
            return openFailure(opened.code);
        }
        code = serial::readCode(
            [&port](std::chrono::milliseconds timeout, unsigned char& byte) { return port.readByte(timeout, byte); },
            times);
    } // the port is closed before the answer is built
    if (code.empty())
        return answers::json::status("timeout");
    return serial::classifyCode(std::move(code));
}

} // namespace

void LibKavo_ReadSerialCode(PaParams params)
{
    const std::string portName = host::readTextUtf8(params, 1);
    const serial::ReadTimes times{std::chrono::milliseconds(host::readInteger(params, 2)),
                                  std::chrono::milliseconds(host::readInteger(params, 3))};
    host::answerJson(params, readSerialCode(portName, times));
}
