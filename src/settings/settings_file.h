// The settings file vok.prf in the current directory.
#pragma once

// Fills the file names, the symbol format and the breakpoint table from vok.prf when it
// is there, a regular file and valid.
void settings_load();
// Writes them back (to a temporary file renamed over vok.prf). False, with the errno that
// says why in *error (when given), when they could not be kept: vok.prf is then as it
// was (a folder of that name, a folder that cannot be written).
bool settings_save(int* error = nullptr);
// Forgets a load that is under way: the next line read starts a new one (start of a
// run, and tests).
void reset_settings_file();
