#pragma once
// What the host's JSON of an HRI answer holds, as texts of the reply (hri/text.h), in room that grows with
// what the answer holds rather than with its elements: a care line that nothing was written into is a
// number skipped, not an entry. Lists are deques, which grow without copying what they hold.

#include "hri/text.h"

#include <cstdint>
#include <deque>

namespace hri {

// "L", "Code" and "Libelle" of an element.
struct Coded {
    Text l;
    Text code;
    Text libelle;
};

// The fields of a billed service; each is written only when it was there.
struct Billing {
    Text date;
    Text risque;
    Text exoneration;
    bool hasDate = false;
    bool hasRisque = false;
    bool hasExoneration = false;
    bool any() const { return hasDate || hasRisque || hasExoneration; }
};

struct Completude {
    Text q;
    Text debut;
    Text fin;
};

// "IJ": a work stoppage.
struct Stoppage {
    Text debut;
    Text fin;
    Text typeReprise;
    bool hasTypeReprise = false;
    Text serviceFactureDate;
    Billing execution;
    Text quantite;
};

// "CP": a hospital stay.
struct Stay {
    Text debut;
    Text fin;
    Billing serviceFacture; // null when it has no field
    Coded cadre;            // "Execution" is null without one
    bool hasCadre = false;
};

// One piece of a care line, in the order the JSON writes them: `line` starts the line numbered `text.offset`,
// then its members; a coded member is its code, then its "L" and "Libelle" as the two pieces after it.
enum class LineField : std::uint8_t {
    line,
    cadre,
    coefficient,
    data,
    date,
    executant,
    exoneration,
    nature, // text.offset: 0 "Prestation", 1 "Acte"
    quantite,
    risque,
    part, // "L" or "Libelle" of the coded member before
};

struct LinePiece {
    LineField field;
    Text text;
};

enum class Kind : std::uint8_t { careLines, stoppage, stay, none };

// One "ns3:ContexteMA": its care lines (pieces [first, last) of the record's), its stoppage or its stay
// (index `first`), or nothing for a nature the conversion does not read.
struct Context {
    Text nature;
    Kind kind = Kind::none;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
};

struct Record {
    Text date;
    Text fonction;
    Text raisonSociale;
    std::deque<Completude> completudes;
    // In the answer's order; several of one nature are merged when written (care lines: the last one's).
    std::deque<Context> contexts;
    std::deque<LinePiece> lines;
    std::deque<Stoppage> stoppages;
    std::deque<Stay> stays;
};

} // namespace hri
