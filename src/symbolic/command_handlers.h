// The handlers of the command table, one per command.
#pragma once

int command_adr(char* word, char* rest);
int command_asm(char* word, char* rest);
int command_b(char* word, char* rest);
int command_bf(char* word, char* rest);
int command_br(char* word, char* rest);
int command_bulk(char* word, char* rest);
int command_chck(char* word, char* rest);
int command_copy(char* word, char* rest);
int command_df(char* word, char* rest);
int command_dff(char* word, char* rest);
int command_dffto(char* word, char* rest);
int command_dfto(char* word, char* rest);
int command_fd(char* word, char* rest);
int command_fdat(char* word, char* rest);
int command_ffd(char* word, char* rest);
int command_ffdat(char* word, char* rest);
int command_g(char* word, char* rest);
int command_help(char* word, char* rest);
int command_md(char* word, char* rest);
int command_mm(char* word, char* rest);
int command_nobr(char* word, char* rest);
int command_p(char* word, char* rest);
int command_prog(char* word, char* rest);
int command_rd(char* word, char* rest);
int command_rm(char* word, char* rest);
int command_speed(char* word, char* rest);
int command_t(char* word, char* rest);
int command_tm(char* word, char* rest);
int command_tod(char* word, char* rest);
int command_toh(char* word, char* rest);
int command_verf(char* word, char* rest);
int command_whr(char* word, char* rest);
