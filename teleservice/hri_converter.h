#pragma once
// The HRI answer (ConsulterHistoriqueResponse) as the JSON text the host gets: the general information,
// then the medico-administrative contexts by nature of care. Element names are matched with the prefixes
// the insurer writes ("soap:", "env:", "S:", "ns3:", "ns4:"). The text is the JSON library's default
// stream writer's (members in its order, tabs), written straight from the answer without building the
// library's values.

#include <pugixml.hpp>

#include <string>

namespace teleservice {

class HRIConverter {
public:
    virtual ~HRIConverter() = default;
    // Throws std::runtime_error "CODE - REASON" for a SOAP fault, and the path error of findPath
    // (teleservice/xml_path.h) for any required element missing, an answer that is no XML included.
    virtual std::string convert(const pugi::xml_document& answer) const;
};

// What command 5 answers for the insurer's reply: parsed in the reply's own bytes, which it leaves changed
// (the reply is not needed afterwards), and converted. Throws PluginException for a document cut short or
// otherwise malformed.
std::string hriAnswerJson(std::string& reply);

} // namespace teleservice
