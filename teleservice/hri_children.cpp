/*
 * Classifies the child elements of an HRI answer by their "ns3:" name into the Name values, and
 * gathers in one pass the first child of each of those names. nameOf checks the four-character
 * prefix, switches on the next letter and then compares the rest in full against the few names
 * that begin with that letter. Children stores one plain node pointer per Name, so each later
 * look-up is an array read.
 */
#include "teleservice/hri_children.h"

#include <initializer_list>
#include <utility>

namespace teleservice::hri {

namespace {

// Whole-string equality: the loop stops at the first difference or at the end of expected, and the
// texts match only if both reached their terminator together, so "Acte" does not match
// "ActeFacture".
bool same(const char* text, const char* expected)
{
    while (*text == *expected && *expected) {
        ++text;
        ++expected;
    }
    return *text == *expected;
}

} // namespace

Name nameOf(pugi::xml_node node)
{
    const char* name = node.name();
    // The || chain stops at the first mismatch, so a name shorter than four characters is never
    // read past its terminator.
    if (name[0] != 'n' || name[1] != 's' || name[2] != '3' || name[3] != ':')
        return Name::other;
    const char* rest = name + 4;
    // The names that begin with the same letter, longest last.
    const auto either = [rest](std::initializer_list<std::pair<const char*, Name>> names) {
        for (const auto& [text, known] : names) {
            if (same(rest, text))
                return known;
        }
        return Name::other;
    };
    // When the name is exactly "ns3:", rest[0] is the terminator and falls to default.
    switch (rest[0]) {
    case 'A':
        return either({{"Acte", Name::acte},
                       {"ActeFacture", Name::acteFacture},
                       {"ArretDeTravail", Name::arretDeTravail},
                       {"AttributProf", Name::attributProf}});
    case 'C':
        return either({{"Cadre", Name::cadre}, {"Code", Name::code}, {"Coefficient", Name::coefficient}});
    case 'D':
        return either({{"Date", Name::date},
                       {"Debut", Name::debut},
                       {"Delivre", Name::delivre},
                       {"DetailDePrestation", Name::detailDePrestation}});
    case 'E':
        return either(
            {{"Executant", Name::executant}, {"Execution", Name::execution}, {"Exoneration", Name::exoneration}});
    case 'F':
        return either({{"Fin", Name::fin}});
    case 'H':
        return either({{"Hospitalisation", Name::hospitalisation}});
    case 'L':
        return either({{"Libelle", Name::libelle}});
    case 'N':
        return either({{"Nature", Name::nature}});
    case 'P':
        return either({{"PrestationFacturee", Name::prestationFacturee}});
    case 'Q':
        return either({{"Quantite", Name::quantite}});
    case 'R':
        return either({{"RepriseActivite", Name::repriseActivite}, {"Risque", Name::risque}});
    case 'S':
        return either({{"ServiceFacture", Name::serviceFacture}});
    case 'T':
        return either({{"Type", Name::type}});
    default:
        return Name::other;
    }
}

// Text and other nodes have no name: in an answer parsed with the options of hriAnswerJson, only elements
// have one, so no node's type needs asking.
Children::Children(pugi::xml_node element)
{
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        const Name name = nameOf(child);
        // The slot for other is never filled, so operator[](Name::other) always gives an empty
        // node.
        pugi::xml_node_struct*& slot = first_[static_cast<std::size_t>(name)];
        // The !slot test keeps the first child of each name: later children with the same name are
        // skipped.
        if (name != Name::other && !slot)
            slot = child.internal_object();
    }
}

} // namespace teleservice::hri
