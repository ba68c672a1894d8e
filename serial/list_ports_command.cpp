// Command 29: the serial ports present, for the user to choose the scanner's.

#include "core/host.h"
#include "platform/serial_ports.h"
#include "serial/commands.h"
#include "serial/port_list.h"

void LibKavo_ListSerialPorts(PaParams params)
{
    host::answerJson(params, serial::portListAnswer(platform::listSerialPorts()));
}
