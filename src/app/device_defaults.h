// The start-up defaults of the program: its per-run globals and the five device records.
#pragma once

namespace kv {

// Start-up defaults: clears the per-run globals, makes LIVE current, applies the command line's device
// and START request, then fills the five records and resets the trace buffers. Called once by start-up
// after the records are allocated.
void loadDefaults();

} // namespace kv
