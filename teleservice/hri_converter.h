#pragma once
// The HRI answer (ConsulterHistoriqueResponse) as the JSON the host gets: the general information, then
// the medico-administrative contexts by nature of care. Element names are matched with the prefixes the
// insurer writes ("soap:", "env:", "S:", "ns3:", "ns4:").

#include <json/value.h>
#include <pugixml.hpp>

namespace teleservice {

class HRIConverter {
public:
    virtual ~HRIConverter() = default;
    // Throws std::runtime_error "CODE - REASON" for a SOAP fault, and the path error of findPath
    // (teleservice/xml_path.h) for any required element missing, an answer that is no XML included.
    virtual Json::Value convert(const pugi::xml_document& answer) const;
};

} // namespace teleservice
