// SELECT SETTINGS: a settings file from the list replaces the five device records and the screen is rebuilt.
#pragma once

namespace kv {

// A settings file chosen from the list replaces the five records (with the measurement of the same name)
// and the screen is rebuilt. QUIT.SET ends the program. True when a file was accepted.
bool selectSettings();

} // namespace kv
