#pragma once
// ALD: the patient's long-term illness records for the requesting professional (lister).

#include "teleservice/common.h"

namespace teleservice {

class ALD : public Common {
public:
    explicit ALD(Collaborators collaborators);
    void buildBody(pugi::xml_node body) override;
    void declareNamespaces(pugi::xml_node envelope) override;
};

} // namespace teleservice
