#include "terminal/program_reset.h"

#include "batch/batch_run.h"
#include "console/console_output.h"
#include "console/cursor_column.h"
#include "console/fault_messages.h"
#include "console/keyboard.h"
#include "console/notice_lines.h"
#include "console/screen_record.h"
#include "console/screen_size.h"
#include "console/session_log.h"
#include "console/unattended.h"
#include "dap/dap_run.h"
#include "forms/breakpoint_form.h"
#include "forms/breakpoint_table.h"
#include "platform/break_signal.h"
#include "platform/process_exit.h"
#include "platform/serial_device.h"
#include "platform/terminal_mode.h"
#include "platform/uucp_lock.h"
#include "platform/wait.h"
#include "settings/settings_file.h"
#include "symbolic/board_output.h"
#include "symbolic/command_history.h"
#include "symbolic/line_editor.h"
#include "symbolic/monitor_dialogue.h"
#include "symbolic/nearest_symbol.h"
#include "symbolic/run_notice.h"
#include "symbolic/source_beside_answers.h"
#include "symbols/listing_file.h"
#include "symbols/symbol_file.h"
#include "terminal/download/download.h"
#include "terminal/download/download_screen.h"
#include "terminal/link/board_run.h"
#include "terminal/link/program_state.h"
#include "terminal/link/received_bytes.h"
#include "terminal/link/serial_link.h"
#include "terminal/options/program_options.h"

void reset_program_state() {
  reset_program_variables();
  reset_signal_state();
  reset_terminal_mode_state();
  reset_wait_state();
  reset_screen_record();
  reset_screen_size();
  reset_cursor_column();
  set_exit_step(nullptr);
  reset_link_state();
  reset_board_run();
  reset_notice_lines();
  reset_run_notice();
  reset_keyboard();
  symbols_discard();
  reset_listing_file();
  reset_line_editor();
  reset_command_history();
  reset_monitor_dialogue();
  reset_console_attendance();
  reset_fault_messages();
  reset_session_log();
  reset_board_output();
  reset_received_bytes();
  reset_source_beside_answers();
  reset_nearest_symbol();
  reset_screen_stream();
  reset_breakpoint_table();
  reset_breakpoint_form();
  reset_settings_file();
  reset_program_options();
  reset_batch_run();
  reset_dap_run();
  reset_download_screen();
  reset_serial_port_names();
  reset_uucp_locks();
  reset_download_state();
}
