#pragma once
// Every namespace URI the teleservice requests declare, in one table. The standard ones are the published
// W3C and OASIS identifiers. The insurer's and the card system's come from their web-service contracts:
// a deployment that receives other values from the insurer changes them here, and nowhere else.

#include "assertion/xmldsig.h"

namespace teleservice::ns {

// Standards.
inline constexpr const char* kSoapEnvelope = "http://www.w3.org/2003/05/soap-envelope"; // SOAP 1.2
inline constexpr const char* kAddressing = "http://www.w3.org/2005/08/addressing";      // WS-Addressing 1.0
// WS-Security 1.0 secext.
inline constexpr const char* kSecext =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
inline constexpr const char* kSamlAssertion = "urn:oasis:names:tc:SAML:2.0:assertion";
inline constexpr const char* kXmlDsig = assertion::xmldsig::kNamespace; // http://www.w3.org/2000/09/xmldsig#
inline constexpr const char* kXmlEncryption = "http://www.w3.org/2001/04/xmlenc#";
inline constexpr const char* kSchemaInstance = "http://www.w3.org/2001/XMLSchema-instance";

// The insurer's contexts and data dictionaries, as its service contracts name them.
inline constexpr const char* kContexteLps = "urn:siram:lps:ctxlps";
inline constexpr const char* kContexteBam = "urn:siram:bam:ctxbam";
inline constexpr const char* kAvisArretTravail = "urn:siram:avisarrettravail";
inline constexpr const char* kBeneficiaire = "urn:siram:beneficiaire";
inline constexpr const char* kPartenaireSante = "urn:siram:partenairesante";
inline constexpr const char* kRequeteAld = "urn:rg:se_reqaldi";
inline constexpr const char* kRequeteMedecinTraitant = "urn:ir:si_reqmt";
inline constexpr const char* kCertificatMedicalAtmp = "urn:ir:si_certificatmedicalatmp";
inline constexpr const char* kDomaineCertificatAtmp = "urn:cmatmp:domaine_certifmedicalatmp";

// Deployments take this from the insurer's service contract (AAT: CertificatMedical).
inline constexpr const char* kCertificatMedical = "http://www.cnamts.fr/CertificatMedical";
// Deployments take this from the insurer's service contract (ALD: AffectionLongueDuree).
inline constexpr const char* kAffectionLongueDuree = "http://www.cnamts.fr/AffectionLongueDuree";
// Deployments take this from the insurer's service contract (ATMP service URN, with the insurer's domain).
inline constexpr const char* kServiceAtmp = "urn:atmp:cnamts.fr:service";
// Deployments take this from the inter-scheme service contract (DMT: DeclarationMedecinTraitant).
inline constexpr const char* kDeclarationMedecinTraitant = "http://www.cnamts.fr/DeclarationMedecinTraitant";
// Deployments take this from the insurer's service contract (HRI: the HR5 service).
inline constexpr const char* kHistoriqueHr5 = "http://www.cnamts.fr/HR5";
// Deployments take this from the insurer's service contract (HRI: the "namespace/EXP/0/0" request).
inline constexpr const char* kRequeteExp00 = "http://www.cnamts.fr/namespace/EXP/0/0";
// Deployments take this from the card system's published schemas (CPS data, "XMLschemas/CPS"; DMT and HRI).
inline constexpr const char* kDonneesCps = "http://www.sesam-vitale.fr/XMLschemas/CPS";
// Deployments take this from the card system's published schemas (Vitale data, "XMLschemas/Vitale"; DMT and
// HRI).
inline constexpr const char* kDonneesVitale = "http://www.sesam-vitale.fr/XMLschemas/Vitale";

} // namespace teleservice::ns
