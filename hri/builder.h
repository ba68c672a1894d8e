#pragma once
// The rules of the conversion applied to what the steps record, scope by scope as the reply is read: which
// elements are required, which context replaces which, and which failure ends the command (the one the
// conversion meets first: the fault, the general information, then the children of "ns3:CURMED" in the
// answer's order). Nothing is read into the record after a failure.

#include "hri/lines.h"
#include "hri/matcher.h"
#include "hri/record.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace hri {

class RecordBuilder final : public ScopeHandler {
public:
    explicit RecordBuilder(const std::string& reply) : reply_(reply) {}

    void closed(Scope scope, const Captures& captures) override;

    // The record, once the whole reply was read. Throws std::runtime_error "CODE - REASON" for a SOAP
    // fault, and "Paramètre XML : Valeur PATH manquante ou non trouve." for a required element missing.
    Record finish(const Captures& document);

private:
    // The "ns3:ContexteMA" being read. Care lines read before its nature wait, in few words each.
    struct ContextState {
        bool natureSeen = false;
        Text nature;
        std::optional<LineRule> rule; // for "AM", "TR", "LB", "OF" and "RD"
        std::uint32_t nextLine = 0;
        std::optional<std::deque<std::uint32_t>> waiting; // made when a line waits
        const char* firstReading = nullptr;
        const char* secondReading = nullptr;
        const char* cadreFailure = nullptr;
        std::optional<Coded> lastCadre;
    };

    void completude(const Captures& completude);
    void child(const Captures& child);
    void context(const Captures& context);
    void natureFound(const Captures& child);
    void line(const Captures& line, std::uint32_t index);
    void cadreSeen(const Captures& child);
    void keepContext(Kind kind, std::uint32_t first, std::uint32_t last);
    void stoppage(const Captures& context);
    void stay(const Captures& context);
    void fail(const char* path);

    const std::string& reply_;
    Record record_;
    const char* failure_ = nullptr;
    ContextState context_;
    std::size_t contextLines_ = 0; // where the current context's care lines start in record_.lines
};

// The conversion's error for a required element missing.
[[noreturn]] void throwMissing(const char* path);

} // namespace hri
