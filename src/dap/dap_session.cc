/*
 * Answers a client's debug requests by driving the monitor on the board. take_message parses a
 * request and handle passes it to its method, refusing what does not fit the session's state.
 * start_run starts the program and returns; watch_board later gathers the board's text up to a
 * prompt and gives it to run_stopped, which reports the stop or lets the program go on. Steps
 * trace single instructions or use such a run with a temporary breakpoint. registers_ holds the
 * last registers read, and registers_known_ is cleared when a run makes them stale.
 */
#include "dap/dap_session.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "console/text_helpers.h"
#include "dap/base64.h"
#include "dap/hc05_instruction.h"
#include "dap/json_fields.h"
#include "dap/source_map.h"
#include "platform/regular_file.h"
#include "platform/seams.h"
#include "platform/serial_device.h"
#include "platform/wait.h"
#include "symbolic/board_output.h"
#include "symbolic/command_dispatch.h"
#include "symbolic/line_editor.h"
#include "symbolic/nearest_symbol.h"
#include "symbolic/parsing/expression.h"
#include "symbols/listing_file.h"
#include "symbols/symbol_file.h"
#include "symbols/symbol_table.h"
#include "symbols/symbol_tree.h"
#include "terminal/download/download.h"
#include "terminal/download/download_ending.h"
#include "terminal/link/program_state.h"
#include "terminal/link/serial_link.h"

namespace {

constexpr int kThreadId = 1;
// The client hands these references back in variables and setVariable requests. In an answer 0
// means that there is nothing to open, so none of them may be 0.
constexpr int kRegistersReference = 1;
constexpr int kSymbolsReference = 2;
constexpr int kFlagsReference = 3;
// A line step traces at most this many instructions before it stops where it is.
constexpr int kLineTraces = 200;
// A call passed over by tracing, for want of a breakpoint, at most this many.
constexpr int kCallTraces = 2000;
// A symbol's bytes: up to the next symbol, at most this many.
constexpr int kSymbolBytes = 4;
constexpr int kConsoleAnswerMs = 10000;

// digits is the least width, not the greatest: hex(5, 2) is "05" and hex(0x1F0, 2) is "1F0". The
// buffer holds seven digits and the closing zero.
std::string hex(unsigned value, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// The form used for values shown to the client: shown(65, 2) is "$41 (65)".
std::string shown(unsigned value, int digits) {
  return "$" + hex(value, digits) + " (" + std::to_string(value) + ")";
}

std::string reference_of(uint16_t address) { return "0x" + hex(address, 4); }

// A number as a client writes it: $hex, 0xhex, or decimal; false when it is neither.
bool parse_number(const std::string& text, unsigned long* value) {
  std::string t = text;
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.pop_back();
  size_t from = t.find_first_not_of(" \t");
  if (from == std::string::npos) return false;
  t = t.substr(from);
  int base = 10;
  if (t[0] == '$') {
    base = 16;
    t = t.substr(1);
  } else if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    t = t.substr(2);
  }
  // Eight digits fit 32 bits even as "FFFFFFFF", so strtoul cannot overflow. A prefix with nothing
  // behind it, such as "$", is refused here too.
  if (t.empty() || t.size() > 8) return false;
  char* end = nullptr;
  *value = std::strtoul(t.c_str(), &end, base);
  // The whole text must have been used up: "12G" is no number.
  return end && *end == 0;
}

// Takes what parse_number takes, but refuses values above $FFFF instead of cutting them to 16
// bits. *address is left alone on failure.
bool parse_reference(const std::string& text, uint16_t* address) {
  unsigned long value = 0;
  if (!parse_number(text, &value) || value > 0xFFFF) return false;
  *address = static_cast<uint16_t>(value);
  return true;
}

bool resolve(const std::string& text, uint16_t* address, std::string* error) {
  return resolve_address(text, address, error);
}

// The word comes back in lower case, so "RM" is caught by refused_command just as "rm" is.
std::string first_word(const std::string& text) {
  size_t from = text.find_first_not_of(" \t");
  if (from == std::string::npos) return "";
  size_t end = text.find_first_of(" \t", from);
  std::string word = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return word;
}

// The commands that open a dialogue or a form, and the adapter's own way instead.
const char* refused_command(const std::string& word) {
  if (word == "mm") return "mm opens a dialogue: write memory with the Memory view or setVariable";
  if (word == "rm")
    return "rm opens a dialogue: set a register in the Registers scope (setVariable)";
  if (word == "asm") return "asm opens a dialogue: see the code in the Disassembly view";
  if (word == "br") return "br opens a form: set breakpoints in the editor";
  return nullptr;
}

std::string stop_line(const std::string& text) {
  // The line before the register line names the reason.
  size_t at = text.rfind("PC=");
  if (at == std::string::npos) return "";
  std::string before = text.substr(0, at);
  while (!before.empty() && (before.back() == '\n' || before.back() == '\r')) before.pop_back();
  size_t start = before.find_last_of('\n');
  std::string line = start == std::string::npos ? before : before.substr(start + 1);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

bool is_file(const std::string& path) {
  uint64_t size = 0;
  std::FILE* file = open_regular_file(path.c_str(), &size);
  if (!file) return false;
  std::fclose(file);
  return true;
}

// A dot counts as the start of an ending only behind the last slash: "demo.s19" gives "demo.sym",
// while "v1.2/demo" gives "v1.2/demo.sym" and not "v1.sym".
std::string beside(const std::string& path, const char* ending) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                         ? path.substr(0, dot)
                         : path;
  return stem + ending;
}

// A requested breakpoint with its condition and hit count, where it lies still to find.
DapBreakpoint requested_breakpoint(const Json& one) {
  DapBreakpoint b;
  b.condition = text_field(one, "condition");
  b.hit_condition = text_field(one, "hitCondition");
  return b;
}

}  // namespace

// Responses and events share the one counter seq_. A failure carries its text twice, as message
// and as the error in the body; a body given with a failure is not sent. An empty body of a
// success is left out.
void DapSession::respond(const Json& request, bool success, const Json& body,
                         const std::string& message) {
  Json response = {{"seq", seq_++},
                   {"type", "response"},
                   {"request_seq", number_field(request, "seq")},
                   {"command", text_field(request, "command")},
                   {"success", success}};
  if (!message.empty()) {
    response["message"] = message;
    if (!success)
      response["body"] = {{"error", {{"id", 1}, {"format", message}, {"showUser", false}}}};
  }
  if (success && !body.empty()) response["body"] = body;
  send_(response);
}

void DapSession::event(const std::string& name, const Json& body) {
  Json message = {{"seq", seq_++}, {"type", "event"}, {"event", name}};
  if (!body.empty()) message["body"] = body;
  send_(message);
}

void DapSession::output(const std::string& text, const char* category) {
  if (text.empty()) return;
  event("output", {{"category", category}, {"output", text}});
}

void DapSession::take_message(const std::string& body) {
  // The last argument turns exceptions off: text that is not JSON gives a discarded value, which
  // the next line tests.
  Json message = Json::parse(body, nullptr, false);
  if (message.is_discarded() || !message.is_object()) {
    respond(Json::object(), false, {}, "the message is not a JSON object");
    return;
  }
  if (text_field(message, "type") != "request" || text_field(message, "command").empty()) {
    respond(message, false, {}, "the message is no request");
    return;
  }
  handle(message);
  // What the request wrote to the console goes to the client now and does not wait for a later
  // request.
  if (console_) console_->flush();
}

void DapSession::take_bad_header(const std::string& why) {
  respond(Json::object(), false, {}, "a message could not be read: " + why);
}

// The order of the tests encodes the session's states: unknown names first, then initialize, then
// requests that need no board, then those allowed while the program runs, and last those that need
// it stopped. A new request must be entered in kKnown as well as in the chain below, or it is
// refused as unknown.
void DapSession::handle(const Json& request) {
  static const char* const kKnown[] = {"initialize",
                                       "disconnect",
                                       "launch",
                                       "attach",
                                       "threads",
                                       "setExceptionBreakpoints",
                                       "setBreakpoints",
                                       "setFunctionBreakpoints",
                                       "setInstructionBreakpoints",
                                       "configurationDone",
                                       "continue",
                                       "pause",
                                       "next",
                                       "stepIn",
                                       "stepOut",
                                       "evaluate",
                                       "terminate",
                                       "stackTrace",
                                       "scopes",
                                       "variables",
                                       "setVariable",
                                       "readMemory",
                                       "writeMemory",
                                       "disassemble"};
  const std::string command = text_field(request, "command");
  if (std::find(std::begin(kKnown), std::end(kKnown), command) == std::end(kKnown))
    return respond(request, false, {}, "unknown request '" + command + "'");
  if (command == "initialize") return on_initialize(request);
  if (!initialized_) return respond(request, false, {}, "the first request must be initialize");
  if (command == "disconnect") return on_disconnect(request, false);
  if (command == "launch" || command == "attach") return on_launch(request, command == "attach");
  if (command == "threads")
    return respond(request, true, {{"threads", {{{"id", kThreadId}, {"name", "68HC05"}}}}});
  if (command == "setExceptionBreakpoints")
    return respond(request, true, {{"breakpoints", Json::array()}});
  if (!launched_ || lost_) {
    // terminate is answered even without a board or after the link was lost, so the client can
    // still close the session in the usual way.
    if (command == "terminate") return on_disconnect(request, true);
    return respond(
        request, false, {},
        lost_ ? "the link to the board is lost" : "no board yet: launch or attach first");
  }
  if (command == "setBreakpoints") return on_set_breakpoints(request);
  if (command == "setFunctionBreakpoints") return on_set_function_breakpoints(request);
  if (command == "setInstructionBreakpoints") return on_set_instruction_breakpoints(request);
  if (command == "configurationDone") return on_configuration_done(request);
  if (command == "continue") return on_continue(request);
  if (command == "pause") return on_pause(request);
  if (command == "next") return on_step(request, true, false);
  if (command == "stepIn") return on_step(request, false, false);
  if (command == "stepOut") return on_step(request, false, true);
  if (command == "evaluate") return on_evaluate(request);
  if (command == "terminate") return on_disconnect(request, true);
  // From here on a request may exchange command lines with the monitor, which answers them only at
  // its prompt. Sent during a run, such a line would mix with the program's own traffic.
  if (run_ != RunKind::kNone || stepping_)
    return respond(request, false, {}, "the program is running: pause it first");
  if (command == "stackTrace") return on_stack_trace(request);
  if (command == "scopes") return on_scopes(request);
  if (command == "variables") return on_variables(request);
  if (command == "setVariable") return on_set_variable(request);
  if (command == "readMemory") return on_read_memory(request);
  if (command == "writeMemory") return on_write_memory(request);
  if (command == "disassemble") return on_disassemble(request);
  respond(request, false, {}, "unknown request '" + command + "'");
}

void DapSession::on_initialize(const Json& request) {
  const Json& arguments = object_field(request, "arguments");
  // The listing counts lines from 1. This flag decides whether line numbers are shifted by one on
  // their way in from the client and out to it.
  lines_start_at_1_ = flag_field(arguments, "linesStartAt1", true);
  initialized_ = true;
  respond(request, true,
          {{"supportsConfigurationDoneRequest", true},
           {"supportsFunctionBreakpoints", true},
           {"supportsConditionalBreakpoints", true},
           {"supportsHitConditionalBreakpoints", true},
           {"supportsEvaluateForHovers", true},
           {"supportsSetVariable", true},
           {"supportsReadMemoryRequest", true},
           {"supportsWriteMemoryRequest", true},
           {"supportsDisassembleRequest", true},
           {"supportsInstructionBreakpoints", true},
           {"supportsSteppingGranularity", true},
           {"supportsTerminateRequest", true},
           {"supportTerminateDebuggee", false},
           {"exceptionBreakpointFilters", Json::array()}});
}

bool DapSession::open_port(const std::string& port, std::string* error) {
  // "1" and "2" choose a port by number. Other text is taken as a device name and given to port 1.
  if (port == "1" || port == "2") {
    comm_port_number = static_cast<int16_t>(port[0] - '0');
  } else {
    comm_port_number = 1;
    set_serial_port_name(1, port.c_str());
  }
  const int code = link_try_open();
  if (code != kSerialOpened) {
    *error = std::string(link_device_name()) + ": " + link_open_failure(code);
    return false;
  }
  // The opening sent CR: the prompt answers it. A board busy with a run is stopped.
  if (board_settle(kAnswerMs, false) != Exchange::kAnswered) {
    // The abort byte is ignored at the command level, so it does no harm to a board that was
    // merely slow. The second settle sends CR LF to ask for a fresh prompt.
    board_abort();
    if (board_settle(kAnswerMs, true) != Exchange::kAnswered) {
      *error = "no prompt from the board on " + std::string(link_device_name());
      return false;
    }
  }
  return true;
}

void DapSession::load_symbols(const Json& arguments) {
  const std::string program = text_field(arguments, "program");
  std::string symbols = text_field(arguments, "symbols");
  // A symbol file named by the client wins. Without one, the file beside the program is used if it
  // exists: "demo.s19" leads to "demo.sym".
  if (symbols.empty() && !program.empty() && is_file(beside(program, ".sym")))
    symbols = beside(program, ".sym");
  copy_text(load_file_name, program.c_str(), sizeof load_file_name);
  copy_text(symbol_file_name, symbols.c_str(), sizeof symbol_file_name);
  copy_text(symbol_format, text_field(arguments, "symbolFormat", "a").c_str(),
            sizeof symbol_format);
  const std::string listing = text_field(arguments, "listing");
  // The choice is made before the loading below, so that the listing read there is the one the
  // client named, or else the one beside the program.
  choose_source_listing(listing.empty() ? ListingChoice::kBeside : ListingChoice::kNamed, listing);
  if (!symbols.empty()) {
    symbols_reload();
  } else {
    symbols_discard();
    reload_source_listing();
  }
  if (!source_listing()) output("vok: no source listing: breakpoints by line cannot be set\n");
}

bool DapSession::download(const std::string& program, std::string* error) {
  if (program.empty()) {
    *error = "launch needs the S-record file to download (program)";
    return false;
  }
  output("vok: downloading " + program + "\n");
  // No name is passed: load_symbols has put it into load_file_name before, so on_launch must keep
  // that order. The program argument serves the check above and the messages.
  const DownloadEnding ending = download_srecords();
  if (console_) console_->flush();
  if (ending != DownloadEnding::kEndOfFile) {
    const char* failure = download_failure(ending);
    *error = std::string("the download of ") + program +
             " failed: " + (failure ? failure : download_summary(ending));
    return false;
  }
  // The download's own answers may still be on their way. Settling takes and drops them, so the
  // next exchange does not read them as its answer.
  if (board_settle(kAnswerMs, true) != Exchange::kAnswered) {
    *error = "no prompt from the board after the download";
    return false;
  }
  return true;
}

// Opens the port, loads the symbols, then downloads (launch) or notes the board's own breakpoints
// (attach), clears the board's breakpoints and reads the registers. launched_ is set after all of
// this, so a step that fails leaves handle refusing the requests that need a board. The
// initialized event comes after the response and tells the client to send its breakpoints.
void DapSession::on_launch(const Json& request, bool attach) {
  if (launched_) return respond(request, false, {}, "the session has a board already");
  const Json& arguments = object_field(request, "arguments");
  std::string error;
  const std::string port = text_field(arguments, "port", "1");
  if (!open_port(port, &error)) return respond(request, false, {}, error);
  load_symbols(arguments);
  if (attach) {
    // The board's own breakpoints come back at the end.
    std::string answer;
    if (board_exchange("br", &answer, kAnswerMs) == Exchange::kAnswered) {
      // The addresses stand behind BR: from "BR 0200 0210" come "0200" and "0210". They are kept
      // as text, since leave_board sends them back just as they came.
      size_t at = answer.find("BR");
      if (at != std::string::npos) {
        std::string list = answer.substr(at + 2);
        size_t from = 0;
        while ((from = list.find_first_not_of(" \n", from)) != std::string::npos) {
          size_t end = list.find_first_of(" \n", from);
          breaks_before_.push_back(list.substr(from, end - from));
          from = end;
        }
      }
    }
  } else if (!download(text_field(arguments, "program"), &error)) {
    return respond(request, false, {}, error);
  }
  std::string answer;
  if (board_exchange("nobr", &answer, kAnswerMs) != Exchange::kAnswered)
    return respond(request, false, {}, "the board did not answer nobr");
  // After nobr the board holds none, so an empty set is known to be right, and a first run without
  // breakpoints needs no further command.
  board_set_.clear();
  board_set_known_ = true;
  if (board_read_registers(&registers_) != Exchange::kAnswered)
    return respond(request, false, {}, "the board did not answer rd");
  registers_known_ = true;
  // Unless the client says otherwise, an attach stops at once and a launch runs.
  stop_on_entry_ = flag_field(arguments, "stopOnEntry", attach);
  launched_ = true;
  respond(request, true);
  event("initialized");
}

Json DapSession::breakpoint_json(const DapBreakpoint& breakpoint) const {
  Json json = {{"id", breakpoint.id}, {"verified", breakpoint.verified}};
  if (breakpoint.placed) json["instructionReference"] = reference_of(breakpoint.address);
  if (breakpoint.kind == BreakpointKind::kSource) {
    // A placed breakpoint is reported on the line whose code it sits on, so the client can move
    // its mark there. One without an address stays on the line asked for.
    json["line"] = breakpoint.placed ? breakpoint.actual_line : breakpoint.line;
    json["source"] = {{"path", breakpoint.source}};
  }
  if (!breakpoint.message.empty()) json["message"] = breakpoint.message;
  return json;
}

// The book is updated and the places are allotted before anything is answered, because whether one
// breakpoint is verified depends on all the others. Breakpoints outside this request that won or
// lost their place are told by events, those of the request in the response, in the order asked.
// The pointers in fresh stay good because nothing replaces the book in between.
void DapSession::answer_breakpoints(const Json& request, BreakpointKind kind,
                                    const std::string& path,
                                    const std::vector<DapBreakpoint>& wanted) {
  std::vector<DapBreakpoint*> fresh = book_.replace(kind, path, wanted);
  for (const DapBreakpoint* changed : book_.allot(fresh))
    event("breakpoint", {{"reason", "changed"}, {"breakpoint", breakpoint_json(*changed)}});
  Json list = Json::array();
  for (const DapBreakpoint* b : fresh) list.push_back(breakpoint_json(*b));
  respond(request, true, {{"breakpoints", list}});
}

void DapSession::on_set_breakpoints(const Json& request) {
  const Json& arguments = object_field(request, "arguments");
  const std::string path = text_field(object_field(arguments, "source"), "path");
  const SourceListing* listing = source_listing();
  const int file = listing ? listing_file_of(*listing, path) : -1;
  std::vector<DapBreakpoint> wanted;
  for (const Json& one : array_field(arguments, "breakpoints")) {
    DapBreakpoint b = requested_breakpoint(one);
    b.line = static_cast<int>(number_field(one, "line"));
    uint32_t line = static_cast<uint32_t>(b.line + (lines_start_at_1_ ? 0 : 1));
    if (!listing) {
      b.message = "no source listing is loaded";
    } else if (file < 0) {
      b.message = "the listing " + source_listing_name() + " does not hold this file";
    } else {
      LinePlace place = address_of_line(*listing, static_cast<uint32_t>(file), line);
      b.placed = place.found;
      b.address = place.address;
      b.actual_line = static_cast<int>(place.line) - (lines_start_at_1_ ? 0 : 1);
      b.message = place.reason;
    }
    wanted.push_back(b);
  }
  answer_breakpoints(request, BreakpointKind::kSource, path, wanted);
}

void DapSession::on_set_function_breakpoints(const Json& request) {
  std::vector<DapBreakpoint> wanted;
  for (const Json& one : array_field(object_field(request, "arguments"), "breakpoints")) {
    DapBreakpoint b = requested_breakpoint(one);
    std::string error;
    // When the name cannot be resolved, placed is false, so allot gives the breakpoint no place on
    // the board, and the error becomes the message the client shows beside it.
    b.placed = resolve(text_field(one, "name"), &b.address, &error);
    b.message = error;
    wanted.push_back(b);
  }
  answer_breakpoints(request, BreakpointKind::kFunction, "", wanted);
}

void DapSession::on_set_instruction_breakpoints(const Json& request) {
  std::vector<DapBreakpoint> wanted;
  for (const Json& one : array_field(object_field(request, "arguments"), "breakpoints")) {
    DapBreakpoint b = requested_breakpoint(one);
    uint16_t address = 0;
    b.placed = parse_reference(text_field(one, "instructionReference"), &address);
    b.address = static_cast<uint16_t>(address + number_field(one, "offset"));
    if (!b.placed) b.message = "not an address: " + text_field(one, "instructionReference");
    wanted.push_back(b);
  }
  answer_breakpoints(request, BreakpointKind::kInstruction, "", wanted);
}

// Makes the board hold the book's verified addresses plus extra, the temporary breakpoint of a
// step; a negative extra adds none. Nothing is sent when the board is known to hold this very
// list. Otherwise nobr clears the old ones and one br line sets the new: $0200 and $0210 give "br
// 0200 0210". The callers that pass an extra first make sure that a place is free or that the
// address is held already.
bool DapSession::sync_board_breakpoints(int extra) {
  std::vector<uint16_t> wanted = book_.board_addresses();
  if (extra >= 0 && std::find(wanted.begin(), wanted.end(), extra) == wanted.end())
    wanted.push_back(static_cast<uint16_t>(extra));
  if (board_set_known_ && wanted == board_set_) return true;
  std::string answer;
  // The set counts as unknown until both commands are answered. A failure between nobr and br thus
  // makes the next run send everything again instead of trusting board_set_.
  board_set_known_ = false;
  if (board_exchange("nobr", &answer, kAnswerMs) != Exchange::kAnswered) return false;
  if (!wanted.empty()) {
    std::string line = "br";
    for (uint16_t address : wanted) line += " " + hex(address, 4);
    if (board_exchange(line, &answer, kAnswerMs) != Exchange::kAnswered ||
        answer.find("ILLEGAL") != std::string::npos)
      return false;
  }
  board_set_ = wanted;
  board_set_known_ = true;
  return true;
}

void DapSession::on_configuration_done(const Json& request) {
  // The response goes out first, so the client has its answer before the stopped or continued
  // event that follows.
  respond(request, true);
  if (stop_on_entry_) {
    stopped("entry");
  } else {
    start_run(RunKind::kContinue);
  }
}

void DapSession::on_continue(const Json& request) {
  if (run_ != RunKind::kNone || stepping_)
    return respond(request, false, {}, "the program runs already");
  respond(request, true, {{"allThreadsContinued", true}});
  start_run(RunKind::kContinue);
}

void DapSession::on_pause(const Json& request) {
  respond(request, true);
  if (run_ == RunKind::kNone) return;
  // Just the flag and the abort byte are set going here; the stopped event comes from run_stopped
  // once the prompt arrives. The flag makes that stop a pause even if the board had halted for a
  // breakpoint at the same moment.
  pause_asked_ = true;
  board_abort();
}

// Starts the program and returns at once; the end of the run is found by watch_board. target is
// the address at which a step wants to stop, negative for none.
void DapSession::start_run(RunKind kind, int target) {
  if (!sync_board_breakpoints(target)) {
    if (board_link_gone()) return link_lost("the link to the board was lost");
    output("vok: the board did not take the breakpoints\n", "stderr");
  }
  run_ = kind;
  run_target_ = target;
  // SP at the start is the measure for reaching the target: run_stopped accepts the address only
  // when SP is at least this high. The same address met inside a deeper, recursive call has a
  // lower SP and does not end the step.
  run_sp_ = registers_.sp;
  run_text_.clear();
  pause_asked_ = false;
  // The program changes the registers from here on, so requests after the stop must not use the
  // old ones.
  registers_known_ = false;
  board_start("g");
  // A step's own run sends no event: for the client it is still the step it asked for.
  if (kind == RunKind::kContinue)
    event("continued", {{"threadId", kThreadId}, {"allThreadsContinued", true}});
}

void DapSession::watch_board() {
  if (ended_ || lost_ || !launched_) return;
  std::string text = board_take_waiting();
  // Text that comes without a run belongs to no exchange, so it is shown as it is.
  if (run_ == RunKind::kNone) {
    if (!text.empty()) output(text);
  } else {
    // The text of a stop may come in several pieces, so it is gathered over as many calls as it
    // takes.
    run_text_ += text;
    size_t n = run_text_.size();
    // The prompt counts when it is the last character and stands at the start of a line. The same
    // character in the middle of a line of the program's output does not end the run.
    if (n >= 1 && run_text_[n - 1] == kPrompt && (n == 1 || run_text_[n - 2] == '\n')) {
      std::string done;
      done.swap(run_text_);
      run_stopped(done);
    }
  }
  // The link is tested after the text, so a stop that arrived just before the link went away is
  // still handled. run_stopped may have found the loss itself, hence the test of lost_.
  if (!lost_ && board_link_gone()) link_lost("the link to the board was lost");
}

int DapSession::wait_ms() const { return -1; }

// Goes through all breakpoints at the address even when one has already decided to stop, so that
// each keeps its own hit count and the client gets all the ids that stopped.
bool DapSession::breakpoint_stops(uint16_t address, std::vector<int>* ids) {
  bool stop = false;
  for (DapBreakpoint* b : book_.at(address)) {
    std::string error;
    ConditionValues values{registers_,
                           [this](uint16_t at, uint8_t* value) { return read_byte(at, value); }};
    // A condition that is false skips the count, so hits counts just the times it held: "x==3"
    // with ">=2" stops the second time X is 3 there. One that cannot be judged counts as true, and
    // its error is shown.
    if (!b->condition.empty() && !condition_holds(b->condition, values, &error)) continue;
    if (!error.empty())
      output("vok: the condition " + b->condition + ": " + error + "\n", "stderr");
    ++b->hits;
    if (!hit_count_stops(b->hit_condition, b->hits)) continue;
    ids->push_back(b->id);
    stop = true;
  }
  return stop;
}

// Decides what a finished run means. An illegal instruction comes first, then a pause, then the
// client's breakpoints, then the address a step was waiting for. A break that fits none of these
// sends the program on. run_ is cleared at the start, because the board is at its prompt now and
// conditions may read its memory; the way on sets it again.
void DapSession::run_stopped(const std::string& text) {
  const RunKind kind = run_;
  run_ = RunKind::kNone;
  if (!find_register_line(text, &registers_)) {
    output(text);
    return stopped("pause", "the board stopped without its register line");
  }
  registers_known_ = true;
  const std::string reason = stop_line(text);
  if (reason.find("ILLEGAL") != std::string::npos) {
    stepping_ = false;
    return stopped("exception", reason);
  }
  if (reason.find("ABORT") != std::string::npos || pause_asked_) {
    stepping_ = false;
    return stopped("pause");
  }
  const bool at_target =
      run_target_ >= 0 && registers_.pc == run_target_ && registers_.sp >= run_sp_;
  std::vector<int> ids;
  const bool breakpoint = reason.find("BREAK") != std::string::npos;
  // The client's breakpoints are asked before the step's target, so one that lies on the return
  // address is reported as a breakpoint with its id and ends the step.
  if (breakpoint && breakpoint_stops(registers_.pc, &ids)) {
    stepping_ = false;
    return stopped("breakpoint", "", ids);
  }
  if (at_target) {
    // The call passed over has returned, but the source line may have more code. step_line goes on
    // from here with the trace count it had.
    if (kind == RunKind::kOverCall && stepping_) return step_line(true);
    stepping_ = false;
    return stopped("step");
  }
  if (breakpoint) {
    // A breakpoint whose condition does not hold, or the step's own address reached
    // deeper down: on again from here.
    run_ = kind;
    // start_run is not used here: it would take the present, deeper SP as run_sp_, so the step
    // could end inside a recursive call, and it would send a continued event for a stop the client
    // never saw.
    registers_known_ = false;
    board_start("g");
    return;
  }
  stepping_ = false;
  if (reason == "SWI") return stopped("breakpoint", "SWI: the program returned to the monitor");
  stopped("pause", reason);
}

// Only sends the event. run_ and stepping_ are left as they are, so a caller that ends a step
// clears them before.
void DapSession::stopped(const std::string& reason, const std::string& description,
                         const std::vector<int>& ids) {
  Json body = {{"reason", reason}, {"threadId", kThreadId}, {"allThreadsStopped", true}};
  if (!description.empty()) {
    body["description"] = description;
    body["text"] = description;
  }
  if (!ids.empty()) body["hitBreakpointIds"] = ids;
  event("stopped", body);
}

// Null without a listing, or when PC lies in none of its lines, as in the monitor's own code.
const SourceLine* DapSession::line_of_pc() const {
  const SourceListing* listing = source_listing();
  return listing ? line_at(*listing, registers_.pc) : nullptr;
}

bool DapSession::read_byte(uint16_t address, uint8_t* value) {
  std::vector<uint8_t> bytes;
  if (board_read_memory(address, 1, &bytes) != Exchange::kAnswered) return false;
  *value = bytes[0];
  return true;
}

// The listing's byte is preferred, which spares an exchange with the board for each instruction of
// a step. The address may lie inside a line, hence the offset from the line's start.
bool DapSession::read_opcode(uint16_t address, uint8_t* opcode) {
  if (const SourceListing* listing = source_listing()) {
    if (const SourceLine* line = line_at(*listing, address)) {
      *opcode = listing->byte_of(*line, static_cast<uint16_t>(address - line->address));
      return true;
    }
  }
  return read_byte(address, opcode);
}

// Runs one instruction with t and takes the new registers from its answer. False has two meanings:
// the link was given up, with lost_ set and *stop_text untouched, or the trace stopped with its
// reason in *stop_text. Callers therefore look at lost_ first, as link_lost has already told the
// client that the session is over.
bool DapSession::trace_one(std::string* stop_text) {
  std::string answer;
  Exchange result = board_exchange("t", &answer, kAnswerMs);
  if (result != Exchange::kAnswered) {
    link_lost(result == Exchange::kLinkLost ? "the link to the board was lost"
                                            : "the board did not answer t");
    return false;
  }
  if (!find_register_line(answer, &registers_)) {
    *stop_text = answer;
    return false;
  }
  if (answer.find("ILLEGAL") != std::string::npos) {
    *stop_text = stop_line(answer);
    return false;
  }
  return true;
}

// Traces until PC is at address with SP back at sp or above. The test follows the trace, so at
// least one instruction runs even when PC is there already. The test of SP passes over the same
// address reached in a deeper call.
bool DapSession::trace_to(uint16_t address, uint16_t sp, std::string* stop_text) {
  for (int i = 0; i < kCallTraces; ++i) {
    if (!trace_one(stop_text)) return false;
    if (registers_.pc == address && registers_.sp >= sp) return true;
  }
  *stop_text = "the call did not return within " + std::to_string(kCallTraces) + " instructions";
  return false;
}

void DapSession::finish_step() {
  stepping_ = false;
  stopped("step");
}

void DapSession::on_step(const Json& request, bool over, bool out) {
  if (run_ != RunKind::kNone || stepping_)
    return respond(request, false, {}, "the program is running");
  const std::string granularity = text_field(object_field(request, "arguments"), "granularity");
  respond(request, true);
  // Registers that are stale after a run are read first: the way out needs SP, and a line step
  // compares its position with PC.
  if (!registers_known_ && board_read_registers(&registers_) != Exchange::kAnswered)
    return link_lost("the board did not answer rd");
  registers_known_ = true;
  if (out) {
    std::vector<uint8_t> bytes;
    // The return address is the two bytes above SP, high byte first. With SP at $FD they are $FE
    // and $FF, the top of the stack; from $FE on there is no room for two. Bytes $02 and $1C give
    // $021C.
    if (registers_.sp >= 0xFE || board_read_memory(static_cast<uint16_t>(registers_.sp + 1), 2,
                                                   &bytes) != Exchange::kAnswered) {
      output("vok: no return address on the stack: one step instead\n");
      return step_instruction();
    }
    const uint16_t back = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
    std::vector<uint16_t> held = book_.board_addresses();
    // A temporary breakpoint needs a place of its own unless the board already holds one at that
    // address. With all places taken, the way back is traced one instruction at a time.
    if (held.size() >= kBoardBreakpoints &&
        std::find(held.begin(), held.end(), back) == held.end()) {
      output("vok: the board's breakpoints are all in use: tracing to the return address\n");
      std::string stop_text;
      // The return takes two bytes off the stack, so SP must have risen by 2 when the caller is
      // reached.
      if (!trace_to(back, static_cast<uint16_t>(registers_.sp + 2), &stop_text)) {
        if (lost_) return;
        return stopped(stop_text.find("ILLEGAL") != std::string::npos ? "exception" : "step",
                       stop_text);
      }
      return stopped("step");
    }
    return start_run(RunKind::kOut, back);
  }
  if (granularity == "instruction") return step_instruction();
  // The state of a line step lives in members, because the step may be broken off by a run over a
  // call and taken up again from run_stopped. stepping_ also makes handle refuse requests in that
  // time.
  stepping_ = true;
  step_over_ = over;
  step_from_pc_ = registers_.pc;
  step_from_line_ = line_of_pc();
  step_traces_ = 0;
  // Outside the listing there is no line to leave, so a single instruction is the step.
  if (!step_from_line_) {
    stepping_ = false;
    return step_instruction();
  }
  step_line(over);
}

void DapSession::step_instruction() {
  std::string stop_text;
  if (!trace_one(&stop_text)) {
    if (lost_) return;
    return stopped("exception", stop_text);
  }
  stopped("step");
}

// A line is left when PC stands at the first byte of another line, or outside the listing. Landing
// in the middle of another line does not count, nor does a jump back to the start of the line the
// step began on. The lines are compared by pointer, so the listing must not be reloaded during a
// step.
bool DapSession::line_left() const {
  const SourceLine* now = line_of_pc();
  return now != step_from_line_ && (!now || now->address == registers_.pc);
}

// Traces until the line is left. A call met while stepping over is run to its return address: the
// method then returns, and run_stopped calls it again when the board has stopped there.
// step_traces_ counts across these calls, a call passed over being one, so kLineTraces bounds the
// whole step.
void DapSession::step_line(bool over) {
  while (step_traces_ < kLineTraces) {
    // Back from a call passed over: that may have been the line's end.
    if (step_traces_ > 0 && line_left()) return finish_step();
    uint8_t opcode = 0;
    // If the opcode cannot be read, the instruction is simply traced, which would lead into a
    // call.
    if (over && read_opcode(registers_.pc, &opcode) && call_length(opcode) > 0) {
      // A call of three bytes at $0200 comes back at $0203.
      const uint16_t back = static_cast<uint16_t>(registers_.pc + call_length(opcode));
      std::vector<uint16_t> held = book_.board_addresses();
      if (held.size() < kBoardBreakpoints ||
          std::find(held.begin(), held.end(), back) != held.end()) {
        ++step_traces_;
        return start_run(RunKind::kOverCall, back);
      }
      output("vok: the board's breakpoints are all in use: tracing over the call\n");
      std::string stop_text;
      // A call leaves SP where it was once it has returned, so the present SP is the mark; step
      // out asks for two more.
      if (!trace_to(back, registers_.sp, &stop_text)) {
        stepping_ = false;
        if (lost_) return;
        return stopped(stop_text.find("ILLEGAL") != std::string::npos ? "exception" : "step",
                       stop_text);
      }
    } else {
      std::string stop_text;
      if (!trace_one(&stop_text)) {
        stepping_ = false;
        if (lost_) return;
        return stopped("exception", stop_text);
      }
    }
    ++step_traces_;
    if (line_left()) return finish_step();
  }
  // A line that loops on itself would hold the adapter here, so the step ends where the program
  // happens to be, still reported as a normal step.
  output("vok: the line did not end within " + std::to_string(kLineTraces) + " instructions\n");
  finish_step();
}

void DapSession::on_stack_trace(const Json& request) {
  if (!registers_known_ && board_read_registers(&registers_) != Exchange::kAnswered)
    return respond(request, false, {}, "the board did not answer rd");
  registers_known_ = true;
  const SourceListing* listing = source_listing();
  auto frame = [&](int id, uint16_t pc) {
    NearestSymbol nearest{};
    std::string name = reference_of(pc);
    if (find_nearest_symbol(pc, &nearest)) {
      // With the symbol main at $0200, PC $021C is named "main+1C". Without a symbol the bare
      // address serves as the name.
      name = nearest.name;
      if (nearest.distance) name += "+" + hex(nearest.distance, 1);
    }
    Json json = {{"id", id},
                 {"name", name},
                 {"line", 0},
                 {"column", 0},
                 {"instructionPointerReference", reference_of(pc)}};
    if (const SourceLine* line = listing ? line_at(*listing, pc) : nullptr) {
      std::string path = client_path_of(*listing, line->file, source_listing_name());
      json["source"] = {{"name", path.substr(path.rfind('/') + 1)}, {"path", path}};
      json["line"] = static_cast<int>(line->number) - (lines_start_at_1_ ? 0 : 1);
      json["column"] = lines_start_at_1_ ? 1 : 0;
    }
    return json;
  };
  Json frames = Json::array();
  frames.push_back(frame(1, registers_.pc));
  // The callers: return addresses on the stack that follow a call in the listing.
  const uint16_t top = static_cast<uint16_t>(registers_.sp + 1);
  // The stack is read from the byte above SP up to $FF: with SP at $FB, four bytes from $FC. An
  // empty stack, one with a single byte, or an SP below the range is not searched. If the read
  // fails, the answer holds just the present frame.
  if (listing && top < 0x00FF && top >= 0x00C0) {
    std::vector<uint8_t> stack;
    if (board_read_memory(top, 0x0100 - top, &stack) == Exchange::kAnswered) {
      for (size_t i = 0; i + 1 < stack.size();) {
        uint16_t back = static_cast<uint16_t>(stack[i] << 8 | stack[i + 1]);
        // The stack also holds saved data, so two bytes count as a return address only if the
        // listing has a call right before it. Otherwise the search moves on by one byte, since
        // data may shift the pairs. A chance match in the data is still shown as a caller.
        if (listing_call_before(*listing, back)) {
          frames.push_back(frame(static_cast<int>(frames.size()) + 1, back));
          i += 2;
        } else {
          ++i;
        }
      }
    }
  }
  respond(request, true, {{"stackFrames", frames}, {"totalFrames", frames.size()}});
}

void DapSession::on_scopes(const Json& request) {
  Json scopes = Json::array();
  scopes.push_back({{"name", "Registers"},
                    {"presentationHint", "registers"},
                    {"variablesReference", kRegistersReference},
                    {"expensive", false}});
  // Marked expensive because listing the symbols costs one memory read from the board for each of
  // them; a client can then wait until the user opens the scope.
  if (symbol_table)
    scopes.push_back(
        {{"name", "Symbols"}, {"variablesReference", kSymbolsReference}, {"expensive", true}});
  respond(request, true, {{"scopes", scopes}});
}

void DapSession::on_variables(const Json& request) {
  const int64_t reference = number_field(object_field(request, "arguments"), "variablesReference");
  if (!registers_known_ && board_read_registers(&registers_) != Exchange::kAnswered)
    return respond(request, false, {}, "the board did not answer rd");
  registers_known_ = true;
  Json list = Json::array();
  const BoardRegisters& r = registers_;
  if (reference == kRegistersReference) {
    list.push_back({{"name", "A"}, {"value", shown(r.a, 2)}, {"variablesReference", 0}});
    list.push_back({{"name", "X"}, {"value", shown(r.x, 2)}, {"variablesReference", 0}});
    list.push_back({{"name", "SP"},
                    {"value", shown(r.sp, 4)},
                    {"variablesReference", 0},
                    {"memoryReference", reference_of(r.sp)}});
    list.push_back({{"name", "PC"},
                    {"value", shown(r.pc, 4)},
                    {"variablesReference", 0},
                    {"memoryReference", reference_of(r.pc)}});
    list.push_back(
        {{"name", "CC"}, {"value", shown(r.cc, 2)}, {"variablesReference", kFlagsReference}});
  } else if (reference == kFlagsReference) {
    static const char* const kFlags[] = {"H", "I", "N", "Z", "C"};
    for (int i = 0; i < 5; ++i) {
      int bit = 4 - i;
      list.push_back({{"name", kFlags[i]},
                      {"value", std::to_string((r.cc >> bit) & 1)},
                      {"variablesReference", 0}});
    }
  } else if (reference == kSymbolsReference && symbol_table) {
    struct Named {
      std::string name;
      uint16_t address;
    };
    std::vector<Named> symbols;
    for (void** slot = tree_next(symbol_table, nullptr); slot;
         slot = tree_next(symbol_table, slot)) {
      const SymbolRecord* record = static_cast<const SymbolRecord*>(*slot);
      // Names that begin with a dot and symbols whose value is empty or no hexadecimal number are
      // left out: there is no address to read.
      if (record->name[0] == '.' || !is_lower_hex(record->value) || !record->value[0]) continue;
      symbols.push_back(
          {record->name, static_cast<uint16_t>(std::strtoul(record->value, nullptr, 16))});
    }
    for (const Named& symbol : symbols) {
      // Its bytes reach to the next symbol above it, at most kSymbolBytes.
      int count = kSymbolBytes;
      for (const Named& other : symbols) {
        // Symbols at $0050 and $0052 give the first a count of 2, and the second keeps 4 if
        // nothing follows closely. Only higher addresses count, so two names for one address do
        // not cut each other to nothing.
        if (other.address > symbol.address && other.address - symbol.address < count)
          count = other.address - symbol.address;
      }
      std::vector<uint8_t> bytes;
      // A symbol whose bytes cannot be read stays in the list with this value, so one failed read
      // does not lose the others.
      std::string value = "?";
      if (board_read_memory(symbol.address, static_cast<size_t>(count), &bytes) ==
          Exchange::kAnswered) {
        std::string hexes, decimals;
        for (uint8_t b : bytes) {
          hexes += (hexes.empty() ? "" : " ") + hex(b, 2);
          decimals += (decimals.empty() ? "" : " ") + std::to_string(b);
        }
        value = hexes;
        value.append(" (").append(decimals).append(")");
      }
      list.push_back({{"name", symbol.name},
                      {"value", value},
                      {"variablesReference", 0},
                      {"evaluateName", "[" + symbol.name + "]"},
                      {"memoryReference", reference_of(symbol.address)}});
    }
  }
  respond(request, true, {{"variables", list}});
}

void DapSession::on_set_variable(const Json& request) {
  const Json& arguments = object_field(request, "arguments");
  const int64_t reference = number_field(arguments, "variablesReference");
  const std::string name = text_field(arguments, "name");
  const std::string value = text_field(arguments, "value");
  if (reference == kRegistersReference || reference == kFlagsReference) {
    // The order is that of the index board_set_register takes, and of values further down. The
    // three must be changed together.
    static const char* const kNames[] = {"PC", "A", "X", "SP", "CC"};
    int index = -1;
    for (int i = 0; i < 5; ++i) {
      if (name == kNames[i]) index = i;
    }
    unsigned long number = 0;
    if (reference == kFlagsReference) {
      static const char* const kFlags[] = {"H", "I", "N", "Z", "C"};
      int bit = -1;
      for (int i = 0; i < 5; ++i) {
        if (name == kFlags[i]) bit = 4 - i;
      }
      if (bit < 0 || !parse_number(value, &number) || number > 1)
        return respond(request, false, {}, "a flag is 0 or 1");
      index = 4;
      // The rm dialogue sets CC as a whole, so the flag is put into the present value: setting Z,
      // bit 1, in $E4 gives $E6.
      number = (registers_.cc & ~(1u << bit)) | (number << bit);
    } else if (index < 0 || !parse_number(value, &number) ||
               number > ((index == 0 || index == 3) ? 0xFFFFu : 0xFFu)) {
      return respond(request, false, {}, "not a value for " + name + ": " + value);
    }
    // The registers are read again after the change, so registers_ and the value shown for a
    // register are what the board now holds, not what was asked for.
    if (board_set_register(index, static_cast<unsigned>(number)) != Exchange::kAnswered ||
        board_read_registers(&registers_) != Exchange::kAnswered)
      return respond(request, false, {}, "the board did not take the register");
    const unsigned values[] = {registers_.pc, registers_.a, registers_.x, registers_.sp,
                               registers_.cc};
    if (reference == kFlagsReference) {
      return respond(request, true, {{"value", value}});
    }
    return respond(request, true,
                   {{"value", shown(values[index], (index == 0 || index == 3) ? 4 : 2)}});
  }
  if (reference == kSymbolsReference) {
    uint16_t address = 0;
    std::string error;
    if (!resolve(name, &address, &error)) return respond(request, false, {}, error);
    // The bytes as hexadecimal pairs ("41 40 00 00"), or one number for one byte.
    std::vector<uint8_t> bytes;
    // Everything from the first bracket on is cut off, so a value as the adapter shows it, "41 40
    // (65 64)", can be edited and sent back; the decimal part is ignored.
    std::string text = value.substr(0, value.find('('));
    size_t from = 0;
    while ((from = text.find_first_not_of(" \t", from)) != std::string::npos) {
      size_t end = text.find_first_of(" \t", from);
      std::string word =
          text.substr(from, end == std::string::npos ? std::string::npos : end - from);
      unsigned long number = 0;
      // A bare word is hexadecimal here, unlike in parse_number alone: "10" becomes "$10", that is
      // 16. All the words are checked before anything is written, so one bad word leaves memory
      // unchanged.
      std::string written = word[0] == '$' || word.rfind("0x", 0) == 0 ? word : "$" + word;
      if (!parse_number(written, &number) || number > 0xFF)
        return respond(request, false, {}, "bytes are written as hexadecimal pairs: " + value);
      bytes.push_back(static_cast<uint8_t>(number));
      // After the last word end is npos, from which the next search finds nothing, and the loop
      // ends.
      from = end;
    }
    if (bytes.empty()) return respond(request, false, {}, "no bytes in " + value);
    if (board_write_memory(address, bytes) != Exchange::kAnswered)
      return respond(request, false, {}, "the board did not take the bytes");
    std::vector<uint8_t> back;
    if (board_read_memory(address, bytes.size(), &back) != Exchange::kAnswered)
      return respond(request, false, {}, "the bytes cannot be read back");
    std::string hexes, decimals;
    for (uint8_t b : back) {
      hexes += (hexes.empty() ? "" : " ") + hex(b, 2);
      decimals += (decimals.empty() ? "" : " ") + std::to_string(b);
    }
    return respond(request, true, {{"value", hexes + " (" + decimals + ")"}});
  }
  respond(request, false, {}, "no such variable: " + name);
}

// Runs a monitor or vok command typed in the client's console: the line is fed through vok's line
// editor and dispatcher as if typed, and what it shows is captured as the result. Dialogues are
// refused because nobody could answer their questions, and runs because the session must know of
// them. A missing prompt is no failure: the text so far is returned with a note.
bool DapSession::console_command(const std::string& line, std::string* result, std::string* error) {
  const std::string word = first_word(line);
  if (const char* refused = refused_command(word)) {
    *error = refused;
    return false;
  }
  if (word == "g" || word == "p") {
    *error = "run the program with continue (F5); breakpoints are set in the editor";
    return false;
  }
  if (line.size() >= kCommandLineLength) {
    *error = "the line is too long";
    return false;
  }
  board_take_waiting();
  // The counts before the line are kept because the port's counters run on over the whole session;
  // the loop below compares the differences.
  const uint64_t prompts_before = evm_port ? evm_port->prompts_taken() : 0;
  const uint64_t returns_before = evm_port ? evm_port->returns_queued() : 0;
  // From here to take_captured there must be no return, or the console would go on keeping its
  // text and the client would get no more output.
  if (console_) console_->start_capture();
  start_new_line();
  for (char c : line) accept_line_char(static_cast<unsigned char>(c));
  finish_line();
  dispatch_command_line();
  const int64_t deadline = seams().clock->now_ms() + kConsoleAnswerMs;
  bool answered = false;
  while (evm_port) {
    uint8_t received[256];
    size_t count = link_poll_chars(evm_port, received, sizeof received);
    if (count > 0) symbolic_display().show(received, count);
    // Each CR sent is answered by a prompt. A command that queued two needs two prompts, and one
    // that vok handled by itself queued none and is done at once.
    if (evm_port->prompts_taken() - prompts_before >= evm_port->returns_queued() - returns_before) {
      answered = true;
      break;
    }
    // The deadline is looked at only when nothing waits, so a long answer that keeps coming is not
    // cut off.
    if (count > 0) continue;
    int64_t left = deadline - seams().clock->now_ms();
    if (left <= 0 || board_link_gone()) break;
    wait_for_activity(evm_port, static_cast<int>(left));
  }
  if (symbolic_display().release) symbolic_display().release();
  std::string text = console_ ? console_->take_captured() : "";
  // The board's prompts after the answer are no part of it.
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == kPrompt ||
                           text.back() == kShownPrompt))
    text.pop_back();
  size_t from = text.find_first_not_of(" \n");
  *result = from == std::string::npos ? "" : text.substr(from);
  if (!answered && board_link_gone()) {
    *error = "the link to the board was lost";
    link_lost(*error);
    return false;
  }
  if (!answered)
    *result +=
        "\n(no prompt from the board within " + std::to_string(kConsoleAnswerMs / 1000) + " s)";
  // What the line did to the board is not known: the breakpoints are set again before the
  // next run, and the registers read again.
  board_set_known_ = false;
  BoardRegisters before = registers_;
  // A PC that has moved means the command changed where the program stands. The stopped event
  // makes the client ask for stack and variables again.
  if (board_read_registers(&registers_) == Exchange::kAnswered && before.pc != registers_.pc)
    stopped("step");
  return true;
}

// Register names are tried before anything else, so "a" shows register A and not address $000A.
// "[start]" shows the byte at start, while "start" shows its address.
bool DapSession::evaluate_expression(const std::string& expression, Json* body,
                                     std::string* error) {
  std::string text = expression;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const BoardRegisters& r = registers_;
  const struct {
    const char* name;
    unsigned value;
    int digits;
  } kRegisters[] = {
      {"a", r.a, 2}, {"x", r.x, 2}, {"sp", r.sp, 4}, {"pc", r.pc, 4}, {"cc", r.cc, 2}};
  for (const auto& reg : kRegisters) {
    if (lower == reg.name) {
      *body = {{"result", shown(reg.value, reg.digits)}, {"variablesReference", 0}};
      return true;
    }
  }
  uint16_t address = 0;
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
    if (!resolve(text.substr(1, text.size() - 2), &address, error)) return false;
    uint8_t byte = 0;
    if (!read_byte(address, &byte)) {
      *error = "the board did not answer md";
      return false;
    }
    *body = {{"result", shown(byte, 2)},
             {"variablesReference", 0},
             {"memoryReference", reference_of(address)}};
    return true;
  }
  if (!resolve(text, &address, error)) return false;
  *body = {{"result", shown(address, 4)},
           {"variablesReference", 0},
           {"memoryReference", reference_of(address)}};
  return true;
}

void DapSession::on_evaluate(const Json& request) {
  const Json& arguments = object_field(request, "arguments");
  const std::string expression = text_field(arguments, "expression");
  const std::string context = text_field(arguments, "context", "repl");
  const bool running = run_ != RunKind::kNone || stepping_;
  std::string error;
  Json body;
  // A line in the console whose first word is a command is run as one; in other contexts, such as
  // a hover, the same word is evaluated and nothing is sent as a command.
  if (context == "repl" && find_command(first_word(expression).c_str())) {
    if (running) return respond(request, false, {}, "the program is running: pause it first");
    std::string result;
    if (!console_command(expression, &result, &error)) return respond(request, false, {}, error);
    return respond(request, true, {{"result", result}, {"variablesReference", 0}});
  }
  if (running) return respond(request, false, {}, "the program is running: pause it first");
  if (!evaluate_expression(expression, &body, &error)) return respond(request, false, {}, error);
  respond(request, true, body);
}

void DapSession::on_read_memory(const Json& request) {
  const Json& arguments = object_field(request, "arguments");
  uint16_t address = 0;
  if (!parse_reference(text_field(arguments, "memoryReference"), &address))
    return respond(request, false, {},
                   "not an address: " + text_field(arguments, "memoryReference"));
  // The sum is made in 64 bits, so a negative offset or one past the end is seen as such and does
  // not wrap round to a valid address.
  const int64_t start = address + number_field(arguments, "offset");
  int64_t count = number_field(arguments, "count");
  if (start < 0 || start > 0xFFFF)
    return respond(request, true, {{"address", reference_of(0)}, {"unreadableBytes", count}});
  // A read that would pass the end of memory is cut short: 64 bytes from $FFF0 become 16. A
  // negative count becomes 0.
  count = std::max<int64_t>(0, std::min<int64_t>(count, 0x10000 - start));
  std::vector<uint8_t> bytes;
  if (board_read_memory(static_cast<uint16_t>(start), static_cast<size_t>(count), &bytes) !=
      Exchange::kAnswered)
    return respond(request, false, {}, "the board did not answer md");
  respond(
      request, true,
      {{"address", reference_of(static_cast<uint16_t>(start))}, {"data", base64_encode(bytes)}});
}

void DapSession::on_write_memory(const Json& request) {
  const Json& arguments = object_field(request, "arguments");
  uint16_t address = 0;
  if (!parse_reference(text_field(arguments, "memoryReference"), &address))
    return respond(request, false, {},
                   "not an address: " + text_field(arguments, "memoryReference"));
  const int64_t start = address + number_field(arguments, "offset");
  std::vector<uint8_t> bytes;
  if (!base64_decode(text_field(arguments, "data"), &bytes))
    return respond(request, false, {}, "the data is not base64");
  // Unlike a read, a write is not cut short: it is refused before a byte is sent, so the client
  // never finds half of its data written.
  if (start < 0 || start + static_cast<int64_t>(bytes.size()) > 0x10000)
    return respond(request, false, {}, "the bytes would run past $FFFF");
  if (board_write_memory(static_cast<uint16_t>(start), bytes) != Exchange::kAnswered)
    return respond(request, false, {}, "the board did not take the bytes");
  respond(request, true, {{"bytesWritten", bytes.size()}});
  // Tells the client that these bytes changed, so that other views of the same memory can be read
  // again.
  event("memory", {{"memoryReference", reference_of(static_cast<uint16_t>(start))},
                   {"offset", 0},
                   {"count", bytes.size()}});
}

void DapSession::on_disassemble(const Json& request) {
  const Json& arguments = object_field(request, "arguments");
  uint16_t address = 0;
  if (!parse_reference(text_field(arguments, "memoryReference"), &address))
    return respond(request, false, {},
                   "not an address: " + text_field(arguments, "memoryReference"));
  const int64_t start = address + number_field(arguments, "offset");
  const int64_t skip = number_field(arguments, "instructionOffset");
  // The cap bounds the size of the answer, whatever the client asks for.
  const int64_t count = std::min<int64_t>(number_field(arguments, "instructionCount"), 4096);
  const SourceListing* listing = source_listing();
  // From the listing where it holds the address; elsewhere decoded from the board's bytes.
  if (!listing || start < 0 || start > 0xFFFF || !line_at(*listing, static_cast<uint16_t>(start)))
    return disassemble_from_board(request, start + skip, count);
  Json list = Json::array();
  size_t place = listing ? source_place_at_or_after(
                               *listing, static_cast<uint16_t>(std::max<int64_t>(0, start)))
                         : 0;
  int64_t at = 0;
  auto line_at_place = [&](int64_t p) -> const SourceLine* {
    if (!listing || p < 0 || p >= static_cast<int64_t>(listing->by_address.size())) return nullptr;
    return &listing->lines[listing->by_address[static_cast<size_t>(p)]];
  };
  for (int64_t i = 0; i < count; ++i) {
    // The listing's lines with code are taken in address order, so an instruction offset of -2
    // means two such lines back. Places before the first or behind the last give no line and are
    // filled in below.
    const SourceLine* line = line_at_place(static_cast<int64_t>(place) + skip + i);
    Json one;
    if (line) {
      std::string bytes;
      // A line of data may hold many bytes; eight are enough to show.
      for (uint32_t k = 0; k < line->byte_count && k < 8; ++k)
        bytes += (bytes.empty() ? "" : " ") + hex(listing->byte_of(*line, k), 2);
      one = {{"address", reference_of(line->address)},
             {"instructionBytes", bytes},
             {"instruction", instruction_text(line->text)},
             {"line", line->number}};
      std::string path = client_path_of(*listing, line->file, source_listing_name());
      one["location"] = {{"path", path}};
      NearestSymbol nearest{};
      if (find_nearest_symbol(line->address, &nearest) && nearest.distance == 0)
        one["symbol"] = nearest.name;
    } else {
      at = start + skip + i;
      one = {{"address", reference_of(static_cast<uint16_t>(at & 0xFFFF))},
             {"instruction", "?"},
             {"presentationHint", "invalid"}};
    }
    list.push_back(one);
  }
  respond(request, true, {{"instructions", list}});
}

// Reads one block of memory and decodes it from its first byte on. If begin lies inside an
// instruction, the first entries may be decoded wrongly until the decoding falls into step with
// the code.
void DapSession::disassemble_from_board(const Json& request, int64_t begin, int64_t count) {
  // A negative instruction offset counts as bytes back: the instructions have no
  // boundaries to count from outside a listing. At most this many bytes are read.
  constexpr int64_t kMostBytes = 768;
  const int64_t first = std::max<int64_t>(begin, 0);
  std::vector<uint8_t> bytes;
  if (count > 0 && first <= 0xFFFF) {
    // An instruction has at most three bytes, so 100 of them need 300; 400 would need 1200 and are
    // cut to 768. The block also ends at $FFFF.
    const int64_t wanted = std::min<int64_t>({count * 3, kMostBytes, 0x10000 - first});
    if (board_read_memory(static_cast<uint16_t>(first), static_cast<size_t>(wanted), &bytes) !=
        Exchange::kAnswered)
      return respond(request, false, {}, "the board did not answer md");
  }
  Json list = Json::array();
  int64_t at = begin;
  for (int64_t i = 0; i < count; ++i) {
    const uint16_t address = static_cast<uint16_t>(at & 0xFFFF);
    // Addresses before 0 or behind the block read get an invalid entry and advance by one byte.
    // With begin at -2 the first two entries show $FFFE and $FFFF, and decoding starts with the
    // third.
    if (at < first || at - first >= static_cast<int64_t>(bytes.size())) {
      list.push_back({{"address", reference_of(address)},
                      {"instruction", "?"},
                      {"presentationHint", "invalid"}});
      ++at;
      continue;
    }
    const size_t offset = static_cast<size_t>(at - first);
    const Hc05Decoded decoded = hc05_decode(address, bytes.data() + offset, bytes.size() - offset);
    std::string shown;
    for (size_t k = 0; k < decoded.length; ++k) {
      if (k > 0) shown += ' ';
      shown += hex(bytes[offset + k], 2);
    }
    Json one = {{"address", reference_of(address)},
                {"instructionBytes", shown},
                {"instruction", decoded.text}};
    if (!decoded.legal) one["presentationHint"] = "invalid";
    NearestSymbol nearest{};
    if (find_nearest_symbol(address, &nearest) && nearest.distance == 0)
      one["symbol"] = nearest.name;
    list.push_back(one);
    // The next entry starts where this instruction ends, so one misread length shifts what
    // follows.
    at += decoded.length;
  }
  respond(request, true, {{"instructions", list}});
}

// Leaves the board as a user at a terminal would want it: the program stopped, the adapter's
// breakpoints removed, those found at an attach set again, and the monitor at its prompt. The
// answers are not checked, because the session is closing and has nothing better to do on a
// failure; the waits are bounded.
void DapSession::leave_board() {
  if (lost_ || !launched_ || board_link_gone()) return;
  if (run_ != RunKind::kNone) {
    board_abort();
    std::string text;
    const int64_t deadline = seams().clock->now_ms() + kAnswerMs;
    while (seams().clock->now_ms() < deadline && !board_link_gone()) {
      text += board_take_waiting();
      size_t n = text.size();
      // The same test for a prompt as in watch_board. The text is dropped: no stopped event is
      // sent for a session that is being left.
      if (n >= 1 && text[n - 1] == kPrompt && (n == 1 || text[n - 2] == '\n')) break;
      wait_for_activity(evm_port, static_cast<int>(deadline - seams().clock->now_ms()));
    }
    run_ = RunKind::kNone;
  }
  std::string answer;
  board_exchange("nobr", &answer, kAnswerMs);
  if (!breaks_before_.empty()) {
    std::string line = "br";
    for (const std::string& address : breaks_before_) line += " " + address;
    board_exchange(line, &answer, kAnswerMs);
  }
  board_sync(kAnswerMs);
}

void DapSession::on_disconnect(const Json& request, bool terminate) {
  // This must come before launched_ is changed, since leave_board does nothing without it.
  leave_board();
  launched_ = launched_ && terminate;
  respond(request, true);
  // A terminate just announces the end and keeps the link, as the client follows it with a
  // disconnect. The disconnect closes the link and sets ended_, which ends the main loop.
  if (terminate) {
    event("terminated");
  } else {
    link_close();
    ended_ = true;
  }
}

// The client went away without a disconnect. The board is still put in order, but there is nobody
// to answer.
void DapSession::input_ended() {
  leave_board();
  link_close();
  ended_ = true;
}

void DapSession::link_lost(const std::string& what) {
  // Several callers may notice the same loss, one after the other. The first one reports it, and
  // the client gets one set of closing events.
  if (lost_) return;
  lost_ = true;
  // With the run and the step cleared nothing waits for the board any more. ended_ stays as it is,
  // so the client can still send its disconnect and get an answer.
  run_ = RunKind::kNone;
  stepping_ = false;
  output("vok: " + what + ": the session ends\n", "stderr");
  event("exited", {{"exitCode", 1}});
  event("terminated");
}
