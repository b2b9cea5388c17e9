#include "symbolic/symbolic_run.h"

#include "console/keys.h"
#include "platform/break_signal.h"
#include "platform/serial_kit.h"
#include "support/fake_seams.h"
#include "symbolic/symbolic_mode.h"
#include "terminal/link/program_state.h"

std::string after_help_screen(const std::string& text) {
  size_t at = text.rfind(kHelpScreenEnd);
  if (at == std::string::npos) return text;
  return text.substr(at + sizeof kHelpScreenEnd - 1);
}

std::string evm_received(FakeSeams& fakes) {
  if (evm_port) evm_port->flush_transmit();
  return fakes.device() ? fakes.device()->sent() : "";
}

SymbolicRun run_symbolic(FakeSeams& fakes, const std::string& keys, bool then_cntl_x) {
  fakes.keys.type(keys);
  if (then_cntl_x) fakes.keys.push(CNTL_X);
  enter_symbolic_mode();
  SymbolicRun run;
  std::string sent = evm_received(fakes);
  const std::string opening = "\r\r\n";
  run.opened_cleanly = sent.compare(0, opening.size(), opening) == 0;
  run.evm = run.opened_cleanly ? sent.substr(opening.size()) : sent;
  run.screen = after_help_screen(fakes.console.text());
  run.ran_out_of_keys = termination_requested();
  return run;
}
