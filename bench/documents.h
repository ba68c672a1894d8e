#pragma once
// The documents the benchmarks work on: files of the repository, and larger ones made from a pattern so
// that nothing big is kept in the repository.

#include <cstddef>
#include <string>

namespace bench {

// A file of the source tree, by its path from the root.
std::string sourceFile(const std::string& path);

// The professional's signed assertion as command 10 answers it (about 3 KB).
const std::string& signedAssertion();

// A SOAP document of at least `size` bytes: signed assertions and elements with prefixed attributes,
// namespace declarations to drop or keep, comments and escaped texts, repeated.
std::string canonicalisationDocument(std::size_t size);

// An HRI answer of about `size` bytes (never less than one context): the insurer's contexts of every
// nature, repeated in turn.
std::string hriAnswer(std::size_t size);

// HRI answers of degenerate shapes: `count` care lines nothing is written into ("<x/>", each a null of
// the JSON) before one that is; one care line holding an element nested `depth` deep.
std::string hriEmptyLines(std::size_t count);
std::string hriNested(std::size_t depth);

// Command 10's parameter: one element declaring `count` namespace prefixes over as many children, each
// using one.
std::string hostPrefixes(std::size_t count);

// Elements of about `size` bytes in all, each of a name of its own, as a host may merge into the
// assertion of command 10.
std::string assertionElements(std::size_t size);

// Command 10's parameter: the elements under a root "Assertion".
std::string hostElements(const std::string& elements);

// A template of command 14 holding the same elements after its Issuer.
std::string assertionTemplate(const std::string& elements);

// The HRI input of command 11.
const std::string& hriInput();

} // namespace bench
