// The three reference-data requests of the AAT family and what the family shares.

#include "teleservice/aat.h"

#include "teleservice/namespaces.h"
#include "teleservice/xml_tree.h"

namespace teleservice {

void AAT::declareNamespaces(pugi::xml_node envelope)
{
    Common::declareNamespaces(envelope);
    declareNamespace(envelope, "xd", ns::kXmlDsig);
    declareNamespace(envelope, "xe", ns::kXmlEncryption);
    declareNamespace(envelope, "cer", ns::kCertificatMedical);
    declareNamespace(envelope, "urn3", ns::kAvisArretTravail);
}

AAT1::AAT1(Collaborators collaborators) : AAT(std::move(collaborators))
{
    serviceName = "AAT1";
    action = "urn:aat:4.1.0:GetVersionsReferentiel";
    withContexteBAM = false;
}

void AAT1::buildBody(pugi::xml_node body) { body.append_child("cer:GetVersionsReferentielRequest"); }

AAT2::AAT2(Collaborators collaborators) : AAT(std::move(collaborators))
{
    serviceName = "AAT2";
    action = "urn:aat:4.1.0:GetListeMotifs";
    withContexteBAM = false;
}

void AAT2::buildBody(pugi::xml_node body)
{
    appendText(body.append_child("cer:GetListeMotifsRequest"), "CodeFiltre", "12");
}

AAT3::AAT3(Collaborators collaborators) : AAT(std::move(collaborators))
{
    serviceName = "AAT3";
    action = "urn:aat:4.1.0:GetDureesIndicatives";
    withContexteBAM = false;
}

void AAT3::buildBody(pugi::xml_node body) { body.append_child("cer:GetDureesIndicativesRequest"); }

} // namespace teleservice
