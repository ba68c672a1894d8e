#pragma once
// The request body of each service, and what a service changes in the professional's assertion. Each
// appends its request element to soap:Body from the host's input; the rest of the request comes from the
// service's row (teleservice/services.cpp).

#include "teleservice/service.h"

#include <pugixml.hpp>

namespace teleservice {

// The three reference-data requests of the sick-leave notice family: no patient data.
void appendVersionsReferentielRequest(pugi::xml_node body, const BodyInput& input); // AAT1
void appendListeMotifsRequest(pugi::xml_node body, const BodyInput& input);         // AAT2
void appendDureesIndicativesRequest(pugi::xml_node body, const BodyInput& input);   // AAT3
// AAT4: the sick-leave notice itself (CreerFluxAATv2).
void appendAvisArretTravail(pugi::xml_node body, const BodyInput& input);
// ALD: the patient's long-term illness records for the requesting professional (lister).
void appendListerAld(pugi::xml_node body, const BodyInput& input);
// ATMP: the medical certificate of a work accident or occupational disease (creerFluxATMP).
void appendCertificatMedicalAtmp(pugi::xml_node body, const BodyInput& input);
// ATMP's assertion carries more than the card says: an "identifiantFacturation" attribute, sent empty.
void addBillingIdentifier(pugi::xml_node assertion);
// DMT: the requesting doctor declared as the patient's treating physician (TeledeclarerMT); the patient
// is described from the input, not read from the card.
void appendTeledeclarerMT(pugi::xml_node body, const BodyInput& input);
// HRI: a patient's history of reimbursed care over a period (ConsulterHistorique).
void appendConsulterHistorique(pugi::xml_node body, const BodyInput& input);
// IMT: who is the declared treating physician of a patient (LireMT).
void appendLireMT(pugi::xml_node body, const BodyInput& input);

} // namespace teleservice
