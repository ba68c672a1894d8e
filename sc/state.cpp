/*
 * Both accessors reach the reader state kept in the process-wide object.
 */
#include "sc/state.h"

#include "core/process.h"

namespace sc {

ReaderState& readerState() { return core::process().readerLibrary.get(); }

const ReaderLibrary& readerLibrary() { return readerState().library; }

} // namespace sc
