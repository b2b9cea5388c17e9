// The monitor commands that symbolic mode passes on to the EVM, and those it refuses.
#pragma once

// Each prints eight blanks, then sends: asm, g and mm the word and the address the rest
// resolves to, with a line end (asm and mm then run the monitor dialogue); help the word
// alone, rd and rm with a line end (rm then runs the dialogue); p and t the word and
// the first word of the rest. 0 when the address cannot be resolved (the message
// shown, nothing sent), else 1.
int command_asm(char* word, char* rest);
int command_g(char* word, char* rest);
int command_mm(char* word, char* rest);
int command_help(char* word, char* rest);
int command_rd(char* word, char* rest);
int command_rm(char* word, char* rest);
int command_p(char* word, char* rest);
int command_t(char* word, char* rest);
// bulk, chck, copy, prog, speed, tm and verf: not carried out in symbolic mode (the EVMs
// differ); the refusal is printed and nothing is sent. Return 1.
int command_bulk(char* word, char* rest);
int command_chck(char* word, char* rest);
int command_copy(char* word, char* rest);
int command_prog(char* word, char* rest);
int command_speed(char* word, char* rest);
int command_tm(char* word, char* rest);
int command_verf(char* word, char* rest);
