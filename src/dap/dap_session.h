// One debugging session of the adapter: the requests of a client (initialize, launch or
// attach, breakpoints, execution, state, memory) carried out on the board through the
// monitor's commands, and the events that tell the client what the board did.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dap/board_exchange.h"
#include "dap/dap_breakpoints.h"
#include "dap/dap_console.h"
#include "dap/json.h"

class DapSession {
 public:
  // send: writes one message to the client.
  explicit DapSession(std::function<void(const Json&)> send) : send_(std::move(send)) {}

  // One message's body as it came; a malformed one gets an error response.
  void take_message(const std::string& body);
  // A header that could not be read: an error response.
  void take_bad_header(const std::string& why);
  // Moves a run on (the board's stop), hands on what the board sent while stopped, and
  // notices a lost link; call after every wait.
  void watch_board();
  // The client's input has ended: the board is left as disconnect leaves it.
  void input_ended();
  // True once the session is over (disconnected, or its input ended).
  bool ended() const { return ended_; }
  // How long the loop may wait before watch_board is due again (-1: until something comes).
  int wait_ms() const;

  // Text for the client's debug console (an output event).
  void output(const std::string& text, const char* category = "console");
  void set_console(DapConsole* console) { console_ = console; }

 private:
  enum class RunKind { kNone, kContinue, kOverCall, kOut };

  void handle(const Json& request);
  void respond(const Json& request, bool success, const Json& body = Json::object(),
               const std::string& message = "");
  void event(const std::string& name, const Json& body = Json::object());

  void on_initialize(const Json& request);
  void on_launch(const Json& request, bool attach);
  void on_set_breakpoints(const Json& request);
  void on_set_function_breakpoints(const Json& request);
  void on_set_instruction_breakpoints(const Json& request);
  void on_configuration_done(const Json& request);
  void on_continue(const Json& request);
  void on_pause(const Json& request);
  void on_step(const Json& request, bool over, bool out);
  void on_stack_trace(const Json& request);
  void on_scopes(const Json& request);
  void on_variables(const Json& request);
  void on_set_variable(const Json& request);
  void on_evaluate(const Json& request);
  void on_read_memory(const Json& request);
  void on_write_memory(const Json& request);
  void on_disassemble(const Json& request);
  void disassemble_from_board(const Json& request, int64_t begin, int64_t count);
  void on_disconnect(const Json& request, bool terminate);

  // Launch's steps; false with *error set.
  bool open_port(const std::string& port, std::string* error);
  void load_symbols(const Json& arguments);
  bool download(const std::string& program, std::string* error);

  // Breakpoints to the board (nobr, br) when they differ from what it holds, with
  // extra (a step's return address) added; false when the board did not take them.
  bool sync_board_breakpoints(int extra = -1);
  // The request's breakpoints of one kind (and source) in place of the old ones: each
  // that the board's five leave out, or take in again, is told by an event, and the
  // answer lists them all.
  void answer_breakpoints(const Json& request, BreakpointKind kind, const std::string& path,
                          const std::vector<DapBreakpoint>& wanted);
  Json breakpoint_json(const DapBreakpoint& breakpoint) const;

  // Runs: g from the PC, the stop watched by watch_board.
  void start_run(RunKind kind, int target = -1);
  void run_stopped(const std::string& text);
  // The board stopped at a breakpoint of the book: true when it is to stay stopped
  // (conditions and hit counts); *ids gets the breakpoints that stopped it.
  bool breakpoint_stops(uint16_t address, std::vector<int>* ids);
  void stopped(const std::string& reason, const std::string& description = "",
               const std::vector<int>& ids = {});
  // A line step from the PC (into calls, or over them); stops or starts a run.
  void step_line(bool over);
  void step_instruction();
  // One t; false when the board did not answer (the session then ends) or stopped on
  // an illegal opcode (*stop_text gets its line).
  bool trace_one(std::string* stop_text);
  // Traces until PC is at address with SP at least sp, bounded; used when the board has
  // no room for a breakpoint.
  bool trace_to(uint16_t address, uint16_t sp, std::string* stop_text);
  void finish_step();
  // True when the PC has left the line the step began on, for the start of another.
  bool line_left() const;
  // Lost link: says so and ends the session's program.
  void link_lost(const std::string& what);
  void leave_board();

  // The source line of PC.
  const struct SourceLine* line_of_pc() const;
  bool read_byte(uint16_t address, uint8_t* value);
  bool read_opcode(uint16_t address, uint8_t* opcode);
  // Debug console lines: a command line of symbolic mode, its output as result.
  bool console_command(const std::string& line, std::string* result, std::string* error);
  bool evaluate_expression(const std::string& text, Json* body, std::string* error);

  std::function<void(const Json&)> send_;
  DapConsole* console_ = nullptr;
  int64_t seq_ = 1;
  bool initialized_ = false;
  bool launched_ = false;
  bool ended_ = false;
  bool lost_ = false;
  bool stop_on_entry_ = false;
  bool lines_start_at_1_ = true;

  BoardRegisters registers_;
  bool registers_known_ = false;
  BreakpointBook book_;
  std::vector<uint16_t> board_set_;  // what the board holds
  bool board_set_known_ = false;
  std::vector<std::string> breaks_before_;  // the board's own, at attach

  RunKind run_ = RunKind::kNone;
  std::string run_text_;  // the board's answer to the run so far
  int run_target_ = -1;   // the return address a step runs to
  uint16_t run_sp_ = 0;   // SP when the step began
  bool pause_asked_ = false;
  // A line step under way: where it began.
  bool stepping_ = false;
  bool step_over_ = false;
  uint16_t step_from_pc_ = 0;
  const struct SourceLine* step_from_line_ = nullptr;
  int step_traces_ = 0;
};
