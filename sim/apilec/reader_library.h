#pragma once
// Behaviour of the simulated reader library over one scenario. Each operation validates its pointers,
// does its work and returns the call's result; the C entry points only add tracing and forced failures.

#include "sc/api_lec.h"
#include "sim/apilec/result.h"
#include "sim/apilec/scenario.h"
#include "sim/apilec/session_table.h"

#include <json/value.h>

#include <cstdint>
#include <optional>
#include <string>

namespace sim::apilec {

class ReaderLibrary {
public:
    // Throws ScenarioError when the scenario is invalid.
    explicit ReaderLibrary(const Json::Value& scenario);

    // The failure the scenario forces on this call of `function`, if any (consumes one use of it).
    std::optional<ForcedFailure> forcedFailure(const std::string& function);

    Result init(const char* configDir, const char* vitaleResource, const char* cpsResource, char* output);
    Result list(const char* configDir, sc::apilec::ReaderRecord* records, std::uint16_t* count,
                std::uint16_t* total) const;
    Result open(CardKind kind, const char* configDir, const char* readerKind, std::uint16_t* session);
    Result close(CardKind kind, std::uint16_t session);
    Result insertCps(std::uint16_t session, std::int32_t timeout, char* civility, char* holderName,
                     std::uint16_t* cardState) const;
    Result insertVitale(std::uint16_t session, std::int32_t timeout, std::uint16_t* cardState) const;
    Result remove(CardKind kind, std::uint16_t session, std::int32_t timeout) const;
    Result readVitale(std::uint16_t session, std::uint16_t cpsSession, unsigned char* buffer,
                      std::uint32_t* length) const;
    Result readIdentification(std::uint16_t session, unsigned char* buffer, std::uint32_t* length) const;
    Result controlCps(std::uint16_t session, const char* pin, char* validityDate, char* appId, char* cardType,
                      char* presentPinCode, char* category) const;
    Result dictionary(const char* configDir, std::uint16_t number, const char* text1, const char* text2, char* label,
                      std::uint32_t* length) const;
    Result information(const char* configDir, char* buffer, std::uint32_t* length) const;

private:
    std::optional<std::size_t> readerFor(CardKind kind) const;
    // The open session `number` of `kind`, or the failure to answer.
    Result lookup(std::uint16_t number, CardKind kind, const Session*& session) const;
    const Card* cardOf(const Session& session) const;
    // The card after waiting at most `timeout` for its insertion, or the failure to answer.
    Result awaitInsertion(std::uint16_t number, CardKind kind, std::int32_t timeout, const Card*& card) const;
    // The card already in the reader of an open session, or the failure to answer.
    Result presentCard(std::uint16_t number, CardKind kind, const Card*& card) const;

    Scenario scenario_;
    SessionTable sessions_;
    std::optional<std::string> vitaleResource_;
    std::optional<std::string> cpsResource_;
};

} // namespace sim::apilec
