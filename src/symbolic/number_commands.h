// The number questions answered on the PC alone: adr, whr, toh and tod.
#pragma once

// adr EXPRESSION: its address; whr HEX: the symbol at or below it and the distance,
// and on a line of its own the source line that holds it when a listing is loaded;
// toh DECIMAL: the number in the wide hexadecimal form; tod HEX: the number in decimal.
// 0 when the argument is missing or refused, else 1.
int command_adr(char* word, char* rest);
int command_whr(char* word, char* rest);
int command_toh(char* word, char* rest);
int command_tod(char* word, char* rest);
