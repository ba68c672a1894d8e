#pragma once
// The child elements of an HRI answer's element, by the names the conversion reads, found in one pass
// over the children: the first child of each name, as childNamed (teleservice/xml_path.h) finds it.

#include <pugixml.hpp>

#include <array>
#include <cstdint>

namespace teleservice::hri {

// The names the conversion reads, "ns3:" and the rest.
enum class Name : std::uint8_t {
    other,
    acte,
    acteFacture,
    arretDeTravail,
    attributProf,
    cadre,
    code,
    coefficient,
    date,
    debut,
    delivre,
    detailDePrestation,
    executant,
    execution,
    exoneration,
    fin,
    hospitalisation,
    libelle,
    nature,
    prestationFacturee,
    quantite,
    repriseActivite,
    risque,
    serviceFacture,
    type,
    count
};

// Which of the names the element's name is; other for any other name, and for a node without one.
Name nameOf(pugi::xml_node node);

class Children {
public:
    // An empty node has no children.
    explicit Children(pugi::xml_node element);
    pugi::xml_node operator[](Name name) const { return pugi::xml_node(first_[static_cast<std::size_t>(name)]); }

private:
    // The library's node handles are made by a call of its own each: plain pointers until asked for.
    std::array<pugi::xml_node_struct*, static_cast<std::size_t>(Name::count)> first_{};
};

} // namespace teleservice::hri
