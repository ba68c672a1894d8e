#pragma once
// ATMP: the medical certificate of a work accident or occupational disease (creerFluxATMP). The only
// service whose CPS assertion carries more than the card says: a billing identifier, added before it is
// signed.

#include "teleservice/common.h"

namespace teleservice {

class ATMP : public Common {
public:
    explicit ATMP(Collaborators collaborators);
    void buildBody(pugi::xml_node body) override;
    void buildContexteBAM(pugi::xml_node contexte) override;
    void declareNamespaces(pugi::xml_node envelope) override;
    // The professional's assertion with the "identifiantFacturation" attribute.
    std::string cpsAssertion() override;

private:
    void appendAssure(pugi::xml_node certificat) const;
    void appendSoins(pugi::xml_node certificat) const;
    void appendPrescripteur(pugi::xml_node certificat) const;
    void appendEmployeur(pugi::xml_node certificat) const;

    // Nothing sets it yet: the attribute is sent empty.
    std::string billingIdentifier;
};

} // namespace teleservice
