// The commands of the source listing: src names the session's listing (or turns it off,
// or says which is loaded); list shows the source around an address.
#pragma once

// "src FILE" loads FILE as the listing for the rest of the session (vok.prf keeps no
// listing), "src off" turns listings off, "src" alone says which is loaded. Returns 1.
int command_src(char* word, char* rest);
// "list [EXPR]": at most a screenful of the source around the line that holds EXPR's
// address (without EXPR, the last PC the board reported), the PC's line marked ">" and
// the lines of active breakpoints "*". 1 when shown, 0 when it could not be.
int command_list(char* word, char* rest);
