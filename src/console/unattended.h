// Whether anyone is at the console. In batch mode nobody is: standard output may be a
// file or a pipe and standard input is not read, so no screen is drawn and no key will
// ever come. Whatever would wait for a key then goes on at once.
#pragma once

bool console_unattended();
void set_console_unattended(bool unattended);
// Somebody is at the console again (start of a run, and tests).
void reset_console_attendance();
