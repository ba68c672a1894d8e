/*
 * Decides whether an HTTP answer outside 2xx may still stand as the web service's answer: only a
 * body that parses as a SOAP 1.1 or 1.2 Envelope passes. For any other answer it builds a French
 * refusal from the status line of the response that lastResponse picks out and, for a 3xx, its
 * Location header.
 */
#include "transport/foreign_answer.h"

#include "transport/response_headers.h"

#include <fmt/format.h>
#include <pugixml.hpp>

namespace transport {

namespace {

constexpr std::string_view kSoap12 = "http://www.w3.org/2003/05/soap-envelope";
constexpr std::string_view kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";

// "HTTP 302 Found" from "HTTP/1.1 302 Found"; "HTTP 403" from HTTP/2's "HTTP/2 403".
std::string statusText(long status, std::string_view line)
{
    const auto space = line.find(' ');
    // With no space, or nothing after it, rest is empty and the text falls back to the bare
    // number, as "HTTP 403".
    const std::string_view rest = space == std::string_view::npos ? std::string_view() : trimmed(line.substr(space + 1));
    return rest.empty() ? fmt::format("HTTP {}", status) : fmt::format("HTTP {}", rest);
}

} // namespace

bool isSoapEnvelope(std::string_view body)
{
    pugi::xml_document document;
    if (!document.load_buffer(body.data(), body.size(), pugi::parse_minimal))
        return false;
    const pugi::xml_node root = document.document_element();
    const std::string_view name = root.name();
    const auto colon = name.find(':');
    const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
    if (local != "Envelope")
        return false;
    // For soap:Envelope the namespace comes from the root's xmlns:soap attribute, and for a plain
    // Envelope from xmlns. A missing attribute gives an empty value, which matches neither URI.
    const std::string declaration =
        colon == std::string_view::npos ? std::string("xmlns") : "xmlns:" + std::string(name.substr(0, colon));
    const std::string_view uri = root.attribute(declaration.c_str()).value();
    return uri == kSoap12 || uri == kSoap11;
}

std::optional<std::string> foreignAnswerRefusal(long status, std::string_view headerText, std::string_view body)
{
    if ((status >= 200 && status < 300) || isSoapEnvelope(body))
        return std::nullopt;
    const std::string_view response = lastResponse(headerText);
    std::string where;
    if (status >= 300 && status < 400)
        if (const auto location = headerValue(response, "Location"))
            where = fmt::format(", redirection vers {}", *location);
    return fmt::format("La réponse du web service est refusée : {}{}, sans enveloppe SOAP.",
                       statusText(status, statusLine(response)), where);
}

} // namespace transport
