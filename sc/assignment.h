#pragma once
// The choice of the Vitale and CPS readers (the pair is kept in core::readerAssignment()).

#include "core/reader_assignment.h"

#include <string>

namespace sc {

// Assigns the two resources. With `apply`, an empty resource means "auto"; "auto" takes the first listed
// reader of its type, else the GALSS name; the pair is applied and the reader library initialised with
// it. Without `apply` the pair is recorded as given.
void assignReaders(std::string vitale, std::string cps, bool apply);

} // namespace sc
