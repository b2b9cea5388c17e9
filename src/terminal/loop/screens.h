// The help screen and the sign-off screen.
#pragma once

// Clears the screen and draws the help screen with the current file names, port and
// mode; the cursor is left at the end of the last line.
void show_help_screen();
// Clears the screen and draws the sign-off notice, which says whether the settings were
// kept in vok.prf (when not, error is the errno that says why) and, when history_error
// is not 0, that the command history was not kept in vok.hst and why; the cursor ends
// on row 20.
void show_signoff_screen(bool settings_kept, int error, int history_error = 0);
