#pragma once
// What the host's JSON of an HRI answer will hold, read from the parsed answer: texts where the document
// holds them (it must outlive the record), with the rules of the conversion applied (which elements are
// required, which context replaces which) and its failures raised in the order the rules read the answer.
// A text left null is a member the JSON leaves out.

#include <pugixml.hpp>

#include <map>
#include <string_view>
#include <vector>

namespace teleservice::hri {

// "L", "Code" and "Libelle" of an element; absent while `l` is null.
struct Coded {
    const char* l = nullptr;
    const char* code = nullptr;
    const char* libelle = nullptr;
    explicit operator bool() const { return l != nullptr; }
};

// The fields of a billed service that are present.
struct Service {
    const char* date = nullptr;
    const char* risque = nullptr;
    const char* exoneration = nullptr;
    bool any() const { return date || risque || exoneration; }
};

// One care line of a context: an entry of its array, null until something was written into it.
struct CareLine {
    Coded cadre;
    Coded data;
    Coded executant;
    Service service;
    const char* coefficient = nullptr;
    const char* nature = nullptr; // "Prestation" or "Acte"
    const char* quantite = nullptr;
    bool written() const { return cadre || data || executant || service.any() || coefficient || nature || quantite; }
};

// "IJ": a work stoppage.
struct Stoppage {
    const char* debut = nullptr;
    const char* fin = nullptr;
    const char* typeReprise = nullptr;
    const char* serviceFactureDate = nullptr;
    Service execution;
    const char* quantite = nullptr;
};

// "CP": a hospital stay.
struct Stay {
    const char* debut = nullptr;
    const char* fin = nullptr;
    Service serviceFacture; // null when no field is present
    Coded executionCadre;   // "Execution" is null without one
};

enum class Kind { careLines, stoppages, stays, none };

// The contexts of one nature: care lines are those of the last context, stoppages and stays add up.
struct Contexts {
    Kind kind = Kind::none;
    std::vector<CareLine> lines;
    std::vector<Stoppage> stoppages;
    std::vector<Stay> stays;
};

struct Completude {
    const char* q = nullptr;
    const char* debut = nullptr;
    const char* fin = nullptr;
};

struct Record {
    const char* date = nullptr;
    const char* fonction = nullptr;
    const char* raisonSociale = nullptr;
    std::vector<Completude> completudes;
    // By nature, in the JSON library's member order (bytes compared); "ContextesMA" is null when empty.
    std::map<std::string_view, Contexts> contexts;
};

// Throws std::runtime_error "CODE - REASON" for a SOAP fault, and the path error of findPath
// (teleservice/xml_path.h) for a required element missing, an answer that is no XML included.
Record readRecord(const pugi::xml_document& answer);

} // namespace teleservice::hri
