// The devices the system itself sees: serial ports for barcode scanners, PC/SC readers for phones.

#include "platform/serial_ports.h"
#include "platform/smart_card.h"
#include "tools/doctor/checks.h"

#include <fmt/format.h>

namespace doctor {

namespace {

// Joins the string values with ", ". An empty array gives an empty string.
std::string joined(const Json::Value& names)
{
    std::string text;
    for (const auto& name : names)
        text += (text.empty() ? "" : ", ") + name.asString();
    return text;
}

std::string pcscError(platform::SmartCardService& service, platform::pcsc::Result code)
{
    const auto text = service.errorText(code);
    // The code is printed as 8 hex digits, e.g. 42 gives "0x0000002A", followed by " - " and the
    // service's text when it has one.
    return fmt::format("0x{:08X}{}", code, text ? " - " + *text : std::string());
}

} // namespace

// Uses nothing from the Context. Finding no port only warns, since a serial scanner is optional.
CheckResult checkSerialPorts(Context&)
{
    Json::Value details;
    Json::Value ports(Json::arrayValue);
    Json::Value names(Json::arrayValue);
    for (const auto& port : platform::listSerialPorts()) {
        Json::Value entry;
        entry["name"] = port.name;
        entry["description"] = port.description;
        ports.append(entry);
        names.append(port.name);
    }
    details["ports"] = ports;
    if (ports.empty())
        return result(Status::warn,
                      "Aucun port série trouvé : si vous utilisez une douchette série, branchez-la et installez son "
                      "pilote.",
                      details);
    return result(Status::ok, fmt::format("Ports série trouvés : {}.", joined(names)), details);
}

CheckResult checkPcscReaders(Context&)
{
    auto& service = platform::systemSmartCardService();
    Json::Value details;
    // establishContext fills the handle through its reference parameter.
    platform::pcsc::Handle context = 0;
    const auto established = service.establishContext(context);
    // When establishing fails there is no context to release, so the check returns at once.
    if (established != platform::pcsc::kSuccess) {
        details["error"] = pcscError(service, established);
        return result(Status::warn,
                      fmt::format("Le service des cartes à puce ne répond pas ({}) : démarrez-le (pcscd, ou le service "
                                  "Carte à puce de Windows).",
                                  details["error"].asString()),
                      details);
    }
    std::vector<std::string> readers;
    const auto listed = service.listReaders(context, readers);
    // The context is released right after listing, before the result is judged, so the success
    // path and the error path both give it back.
    service.releaseContext(context);
    if (listed != platform::pcsc::kSuccess) {
        details["error"] = pcscError(service, listed);
        return result(
            Status::warn,
            fmt::format("Le service des cartes à puce ne liste pas ses lecteurs ({}).", details["error"].asString()),
            details);
    }
    Json::Value names(Json::arrayValue);
    for (const auto& reader : readers)
        names.append(reader);
    details["readers"] = names;
    // No readers is a warning, because the contactless reader is needed only for reading from a
    // phone.
    if (readers.empty())
        return result(Status::warn,
                      "Le service des cartes à puce ne voit aucun lecteur : branchez le lecteur sans contact si vous "
                      "lisez l'application Vitale d'un téléphone.",
                      details);
    return result(Status::ok, fmt::format("Lecteurs PC/SC : {}.", joined(names)), details);
}

} // namespace doctor
