// Not yet built: weak stand-ins for the pieces that are still being written. Each
// real definition replaces its stand-in; this file goes once every piece is in.
#include <cstddef>

#include "forms/file_names_form.h"
#include "settings/settings_file.h"
#include "symbolic/command_handlers.h"
#include "symbolic/expression.h"
#include "symbolic/symbolic_mode.h"
#include "symbols/symbol_file.h"
#include "symbols/symbol_table.h"
#include "terminal/download.h"
#include "terminal/program_runs.h"
#include "terminal/program_state.h"

#define NOT_YET_BUILT __attribute__((weak))

NOT_YET_BUILT int command_adr(char*, char*) { return 0; }
NOT_YET_BUILT int command_asm(char*, char*) { return 0; }
NOT_YET_BUILT int command_b(char*, char*) { return 0; }
NOT_YET_BUILT int command_bf(char*, char*) { return 0; }
NOT_YET_BUILT int command_br(char*, char*) { return 0; }
NOT_YET_BUILT int command_bulk(char*, char*) { return 0; }
NOT_YET_BUILT int command_chck(char*, char*) { return 0; }
NOT_YET_BUILT int command_copy(char*, char*) { return 0; }
NOT_YET_BUILT int command_df(char*, char*) { return 0; }
NOT_YET_BUILT int command_dff(char*, char*) { return 0; }
NOT_YET_BUILT int command_dffto(char*, char*) { return 0; }
NOT_YET_BUILT int command_dfto(char*, char*) { return 0; }
NOT_YET_BUILT int command_fd(char*, char*) { return 0; }
NOT_YET_BUILT int command_fdat(char*, char*) { return 0; }
NOT_YET_BUILT int command_ffd(char*, char*) { return 0; }
NOT_YET_BUILT int command_ffdat(char*, char*) { return 0; }
NOT_YET_BUILT int command_g(char*, char*) { return 0; }
NOT_YET_BUILT int command_help(char*, char*) { return 0; }
NOT_YET_BUILT int command_md(char*, char*) { return 0; }
NOT_YET_BUILT int command_mm(char*, char*) { return 0; }
NOT_YET_BUILT int command_nobr(char*, char*) { return 0; }
NOT_YET_BUILT int command_p(char*, char*) { return 0; }
NOT_YET_BUILT int command_prog(char*, char*) { return 0; }
NOT_YET_BUILT int command_rd(char*, char*) { return 0; }
NOT_YET_BUILT int command_rm(char*, char*) { return 0; }
NOT_YET_BUILT int command_speed(char*, char*) { return 0; }
NOT_YET_BUILT int command_t(char*, char*) { return 0; }
NOT_YET_BUILT int command_tm(char*, char*) { return 0; }
NOT_YET_BUILT int command_tod(char*, char*) { return 0; }
NOT_YET_BUILT int command_toh(char*, char*) { return 0; }
NOT_YET_BUILT int command_verf(char*, char*) { return 0; }
NOT_YET_BUILT int command_whr(char*, char*) { return 0; }

NOT_YET_BUILT void download_srecords() {}
NOT_YET_BUILT void shell_to_dos() {}
NOT_YET_BUILT void browse_selected_file() {}
NOT_YET_BUILT void browse_documentation() {}
NOT_YET_BUILT void view_file(const char*) {}
NOT_YET_BUILT void file_names_form() {}
NOT_YET_BUILT void settings_load() {}
NOT_YET_BUILT void settings_save() {}
NOT_YET_BUILT void symbols_load() {}
NOT_YET_BUILT void symbols_reload() {}
NOT_YET_BUILT int resolve_expression(char*, char*, char* error) { error[0] = 0; return 0; }
// Until symbolic mode is built the program starts straight in the native loop.
NOT_YET_BUILT void enter_symbolic_mode() { native_requested = 1; }
NOT_YET_BUILT SymbolTree* symbol_table = nullptr;
