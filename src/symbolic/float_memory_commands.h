// dfto and dffto: a decimal number stored into EVM memory in the IEEE or FUNCTION form
// through the monitor's memory modify, one byte per line.
#pragma once

// VALUE ADDRESS: the value converted and shown, then stored from ADDRESS on; 0 when the
// value or the address is refused or the EVM stops answering, else 1.
int command_dfto(char* word, char* rest);
int command_dffto(char* word, char* rest);
