#pragma once
// HRI: a patient's history of reimbursed care over a period (ConsulterHistorique).

#include "teleservice/common.h"

namespace teleservice {

class HRI : public Common {
public:
    explicit HRI(Collaborators collaborators);
    void buildBody(pugi::xml_node body) override;
    void declareNamespaces(pugi::xml_node envelope) override;
};

} // namespace teleservice
