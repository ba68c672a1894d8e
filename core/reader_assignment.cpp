/*
 * Gives access to the Vitale and CPS reader assignment kept in the process holder.
 */
#include "core/reader_assignment.h"

#include "core/process.h"

namespace core {

ReaderAssignment& readerAssignment() { return process().readers; }

} // namespace core
