#include "symbolic/command_table.h"

#include "symbolic/breakpoint_commands.h"
#include "symbolic/float_commands.h"
#include "symbolic/float_memory_commands.h"
#include "symbolic/log_command.h"
#include "symbolic/memory_commands.h"
#include "symbolic/monitor_commands.h"
#include "symbolic/number_commands.h"

// Sorted byte-wise by name: the dispatcher's binary search depends on it.
const CommandEntry command_table[kCommandCount] = {
    {"adr", command_adr},     {"asm", command_asm},     {"b", command_b},
    {"bf", command_bf},       {"br", command_br},       {"bulk", command_bulk},
    {"chck", command_chck},   {"copy", command_copy},   {"df", command_df},
    {"dff", command_dff},     {"dffto", command_dffto}, {"dfto", command_dfto},
    {"fd", command_fd},       {"fdat", command_fdat},   {"ffd", command_ffd},
    {"ffdat", command_ffdat}, {"g", command_g},         {"help", command_help},
    {"log", command_log},     {"md", command_md},       {"mm", command_mm},
    {"nobr", command_nobr},   {"p", command_p},         {"prog", command_prog},
    {"rd", command_rd},       {"rm", command_rm},       {"speed", command_speed},
    {"t", command_t},         {"tm", command_tm},       {"tod", command_tod},
    {"toh", command_toh},     {"verf", command_verf},   {"whr", command_whr},
};
