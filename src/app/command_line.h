// The program's command line: start device, START request, data file and settings files.
#pragma once

namespace kv {

// Parameters 2 then 1 may name the start device (so parameter 1 wins); parameter 3 "START" requests one
// measurement at once and automatic disk writing, with parameter 4 (or the HOLD data directory and
// "DATA_1") as the data file. Words compare in upper case. Called by the defaults at start-up.
void applyCommandLine();

// Loads the settings files named by parameters 1 and 2 (those that exist); the current device stays.
// Called at the end of start-up.
void loadCommandLineSettings();

} // namespace kv
