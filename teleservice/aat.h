#pragma once
// The sick-leave notice family: three reference-data requests without patient data (AAT1 versions of the
// reference tables, AAT2 list of reasons, AAT3 indicative durations) and the notice itself (AAT4).

#include "teleservice/common.h"

namespace teleservice {

class AAT : public Common {
public:
    // The six common declarations, then xd, xe, cer and urn3.
    void declareNamespaces(pugi::xml_node envelope) override;

protected:
    using Common::Common;
};

class AAT1 : public AAT {
public:
    explicit AAT1(Collaborators collaborators);
    void buildBody(pugi::xml_node body) override;
};

class AAT2 : public AAT {
public:
    explicit AAT2(Collaborators collaborators);
    void buildBody(pugi::xml_node body) override;
};

class AAT3 : public AAT {
public:
    explicit AAT3(Collaborators collaborators);
    void buildBody(pugi::xml_node body) override;
};

class AAT4 : public AAT {
public:
    explicit AAT4(Collaborators collaborators);
    void buildBody(pugi::xml_node body) override;
    void buildContexteBAM(pugi::xml_node contexte) override;
    // Its own list, without "saml": the SAML namespace is declared as "urn2".
    void declareNamespaces(pugi::xml_node envelope) override;

private:
    void appendBeneficiaire(pugi::xml_node avis) const;
    void appendArretDeTravail(pugi::xml_node beneficiaire) const;
    void appendSorties(pugi::xml_node beneficiaire) const;
    void appendPrescripteur(pugi::xml_node avis) const;
    void appendEmployeur(pugi::xml_node avis) const;
};

} // namespace teleservice
