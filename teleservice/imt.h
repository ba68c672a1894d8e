#pragma once
// IMT: who is the declared treating physician of a patient (LireMT).

#include "teleservice/common.h"

namespace teleservice {

class IMT : public Common {
public:
    explicit IMT(Collaborators collaborators);
    void buildBody(pugi::xml_node body) override;
    void declareNamespaces(pugi::xml_node envelope) override;
};

} // namespace teleservice
