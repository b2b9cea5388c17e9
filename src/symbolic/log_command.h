// The log command: the session log started, stopped and asked about from symbolic mode.
#pragma once

// "log FILE" starts the log on FILE (stopping the one that runs), "log off" stops it,
// "log" alone says which file it is written to; each says what it did on a line of its
// own. Returns 1.
int command_log(char* word, char* rest);
