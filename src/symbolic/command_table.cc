#include "symbolic/command_table.h"

#include <string_view>

#include "symbolic/breakpoint_commands.h"
#include "symbolic/command_list.h"
#include "symbolic/display_commands.h"
#include "symbolic/float_commands.h"
#include "symbolic/float_memory_commands.h"
#include "symbolic/log_command.h"
#include "symbolic/memory_commands.h"
#include "symbolic/monitor_commands.h"
#include "symbolic/number_commands.h"
#include "symbolic/source_commands.h"

// Sorted byte-wise by name: the dispatcher's binary search depends on it.
constexpr CommandEntry command_table[kCommandCount] = {
    {"adr", command_adr, "EXPR", "the address an expression stands for"},
    {"asm", command_asm, "EXPR", "the monitor's one-line assembler from EXPR"},
    {"b", command_b, "FILE", "show FILE with the viewer"},
    {"bf", command_bf, "EXPR EXPR BYTE", "fill memory from the first to the second with BYTE"},
    {"br", command_br, "", "the Break Point Table"},
    {"bulk", command_bulk, "", "refused here: use native mode (CNTL_N)"},
    {"chck", command_chck, "", "refused here: use native mode (CNTL_N)"},
    {"cmds", command_cmds, "", "this list of vok's commands"},
    {"copy", command_copy, "", "refused here: use native mode (CNTL_N)"},
    {"df", command_df, "DECIMAL", "decimal to IEEE single hex"},
    {"dff", command_dff, "DECIMAL", "decimal to FUNCTION format hex"},
    {"dffto", command_dffto, "DECIMAL EXPR", "store the FUNCTION form at EXPR (5 bytes)"},
    {"dfto", command_dfto, "DECIMAL EXPR", "store the IEEE single form at EXPR (4 bytes)"},
    {"fd", command_fd, "HEX", "IEEE single hex to decimal"},
    {"fdat", command_fdat, "EXPR", "the IEEE single value at EXPR, in decimal"},
    {"ffd", command_ffd, "HEX SIGN", "FUNCTION format hex to decimal"},
    {"ffdat", command_ffdat, "EXPR", "the FUNCTION format value at EXPR, in decimal"},
    {"g", command_g, "EXPR", "run the program from EXPR"},
    {"help", command_help, "", "the monitor's own list of its commands"},
    {"list", command_list, "[EXPR]", "the source around EXPR or the board's last PC"},
    {"log", command_log, "[FILE|off]", "the session log: start it on FILE, stop it, or ask"},
    {"md", command_md, "EXPR [EXPR]", "memory display"},
    {"mm", command_mm, "EXPR", "the monitor's memory modify from EXPR"},
    {"nobr", command_nobr, "", "every breakpoint off, on the board too"},
    {"p", command_p, "[COUNT]", "proceed past COUNT breakpoint hits"},
    {"prog", command_prog, "", "refused here: use native mode (CNTL_N)"},
    {"rd", command_rd, "", "the registers"},
    {"rm", command_rm, "", "the monitor's register modify"},
    {"speed", command_speed, "", "refused here: use native mode (CNTL_N)"},
    {"src", command_src, "[FILE|off]", "the source listing: load FILE, turn it off, or ask"},
    {"sym", command_sym, "[on|off]", "symbols beside the addresses in the board's answers"},
    {"t", command_t, "[COUNT]", "trace COUNT instructions"},
    {"tm", command_tm, "", "refused here: use native mode (CNTL_N)"},
    {"tod", command_tod, "HEX", "hexadecimal to signed decimal (32 bits)"},
    {"toh", command_toh, "DECIMAL", "decimal to hexadecimal (32 bits)"},
    {"verf", command_verf, "", "refused here: use native mode (CNTL_N)"},
    {"whr", command_whr, "HEX", "the symbol at or below an address, and its source line"},
};

namespace {

constexpr bool rows_are_complete_and_sorted() {
  for (int i = 0; i < kCommandCount; ++i) {
    const CommandEntry& row = command_table[i];
    // A handler is a named function, so it is never null; the sanitizers' builds cannot
    // compare a function's address at compile time.
    if (!row.name || !row.arguments || !row.summary) return false;
    if (i > 0 && !(std::string_view(command_table[i - 1].name) < std::string_view(row.name)))
      return false;
  }
  return true;
}

static_assert(rows_are_complete_and_sorted(),
              "every row of command_table is filled, and the names ascend byte-wise");

}  // namespace

// The table lists itself, so that the list and the dispatcher read the same rows.
int command_cmds(char*, char*) {
  show_command_list(command_table, kCommandCount);
  return 1;
}
