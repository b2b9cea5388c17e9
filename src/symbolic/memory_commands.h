// The memory commands bf, md, fdat and ffdat, and b (a file in the viewer).
#pragma once

// bf START END DATA: fills EVM memory; md ADDRESS [ADDRESS]: the monitor's memory
// display; fdat and ffdat ADDRESS: the four (five) bytes there shown as an IEEE
// (FUNCTION) value; b NAME: the file shown in the viewer. 0 when an argument is refused
// (the message shown) or the EVM does not answer, else 1.
int command_bf(char* word, char* rest);
int command_md(char* word, char* rest);
int command_fdat(char* word, char* rest);
int command_ffdat(char* word, char* rest);
int command_b(char* word, char* rest);
