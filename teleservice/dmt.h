#pragma once
// DMT: the requesting doctor declared as the patient's treating physician (TeledeclarerMT). The patient
// is described from the input, not read from the card.

#include "teleservice/common.h"

namespace teleservice {

class DMT : public Common {
public:
    explicit DMT(Collaborators collaborators);
    void buildBody(pugi::xml_node body) override;
    void declareNamespaces(pugi::xml_node envelope) override;
};

} // namespace teleservice
