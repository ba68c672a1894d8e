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

// The HRI input of command 11.
const std::string& hriInput();

} // namespace bench
