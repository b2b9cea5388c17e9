// The br and nobr commands: the Break Point Table form, and the EVM's breakpoints
// cleared.
#pragma once

// Runs the Break Point Table form (its arguments are not looked at); returns 1. With
// nobody at the console (batch mode) the active rows are resolved again and sent as the
// form's F1 sends them, without the form.
int command_br(char* word, char* rest);
// Switches every filled row of the table off and clears the EVM's breakpoints (its
// arguments are not looked at); returns 1.
int command_nobr(char* word, char* rest);
