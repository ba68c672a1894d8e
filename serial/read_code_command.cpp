// Command 30: opens a scanner's port, waits for one code, closes the port and answers the code with what
// it is.

#include "core/answers.h"
#include "core/host.h"
#include "core/process.h"
#include "log/logger.h"
#include "platform/serial_port.h"
#include "serial/classification.h"
#include "serial/code_reader.h"
#include "serial/commands.h"
#include "utils/encoding.h"

#include <fmt/format.h>

namespace {

Json::Value openFailure(std::int32_t code)
{
    Json::Value answer = answers::json::status("error");
    answer["message"] = fmt::format("Unable to open serial port error : {}", code);
    return answer;
}

// A code cut short is answered as read, with a warning: the host must not take it for the whole code.
Json::Value cutCode(Json::Value answer, serial::Cut cut, const serial::CodeLimits& limits)
{
    const std::string message =
        cut == serial::Cut::Length
            ? fmt::format("Code tronqué après {} octets", limits.length)
            : fmt::format("Code tronqué après {} s de lecture", std::chrono::duration<double>(limits.time).count());
    logger::warn("{}", message);
    answer["status"] = "warn";
    answer["message"] = message;
    return answer;
}

Json::Value readSerialCode(const std::string& portName, serial::ReadTimes times)
{
    const serial::CodeLimits limits;
    serial::ScannedCode code;
    {
        platform::SerialPort port(core::process().serialCalls);
        const platform::SerialOpenResult opened = port.open(portName);
        if (opened.code != platform::kSerialOpened) {
            logger::warn("Ouverture du port série {} impossible ({}) : {}", portName, opened.code, opened.failure);
            return openFailure(opened.code);
        }
        code = serial::readCode(
            [&port](std::chrono::milliseconds timeout, unsigned char& byte) { return port.readByte(timeout, byte); },
            times, std::chrono::steady_clock::now, limits);
    } // the port is closed before the answer is built
    if (code.bytes.empty())
        return answers::json::status("timeout");
    Json::Value answer = serial::classifyCode(utils::bytesAsText(code.bytes));
    return code.cut == serial::Cut::None ? answer : cutCode(std::move(answer), code.cut, limits);
}

} // namespace

void LibKavo_ReadSerialCode(PaParams params)
{
    const std::string portName = host::readTextUtf8(params, 1);
    const serial::ReadTimes times{std::chrono::milliseconds(host::readInteger(params, 2)),
                                  std::chrono::milliseconds(host::readInteger(params, 3))};
    host::answerJson(params, readSerialCode(portName, times));
}
