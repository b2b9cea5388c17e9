// evmsim: the simulated 68HC05 EVM. A CPU05 core with the C8's registers, 64 KB of memory
// and the ROM monitor, served on a pseudo-terminal (--link) or a TCP port (--tcp) until
// SIGTERM or SIGINT; a stimulus file drives its pins and a trace file records them.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "core/bus.h"
#include "core/cpu05.h"
#include "core/shown_word.h"
#include "host/coverage_file.h"
#include "host/line_server.h"
#include "host/load_file.h"
#include "host/options.h"
#include "host/pty_link.h"
#include "host/sci_link.h"
#include "host/stop_signals.h"
#include "host/tcp_listener.h"
#include "monitor/monitor.h"
#include "monitor/srecord.h"
#include "peripherals/stimulus.h"
#include "peripherals/vcd_trace.h"

namespace {

// Microseconds of the stimulus are those of the board's clock; unpaced, of the EVM's 2 MHz.
constexpr unsigned kDefaultClock = 2000000;

struct Board {
  explicit Board(const evm::IoOptions& io) : mcu(bus, cpu, io) {}
  evm::Bus bus;
  evm::Cpu05 cpu{bus};
  evm::Mcu mcu;
  evm::Monitor monitor{bus, mcu};
  evm::VcdTrace trace;
  // With --coverage: what the program ran, and the image it was loaded as.
  std::unique_ptr<evm::ExecutionRecord> record;
  std::unique_ptr<evm::LoadedImage> image;
};

int fail(const std::string& message) {
  std::fprintf(stderr, "evmsim: %s\n", message.c_str());
  return 1;
}

// The lines of the part's SCI and SPI, each nullptr when there is none.
struct PartLines {
  evm::SciLink* sci = nullptr;
  evm::SciLink* spi = nullptr;
};

int serve_link(const evm::Options& options, Board& board, PartLines lines, int stop_fd) {
  evm::PtyLink link;
  std::string error;
  if (!link.open(options.link_path, &error)) return fail(error);
  evm::LineServer server(board.monitor, board.cpu, options.line, stop_fd);
  server.attach_sci(lines.sci);
  server.attach_spi(lines.spi);
  server.serve_terminal(link.master_fd());
  return 0;
}

int serve_tcp(const evm::Options& options, Board& board, PartLines lines, int stop_fd) {
  evm::TcpListener listener;
  std::string error;
  if (!listener.open(options.tcp_host, options.tcp_port, &error)) return fail(error);
  std::fprintf(stderr, "evmsim: listening on %s\n", listener.local_address().c_str());
  evm::LineServer server(board.monitor, board.cpu, options.line, stop_fd);
  server.attach_sci(lines.sci);
  server.attach_spi(lines.spi);
  server.serve_connections(listener);
  return 0;
}

// The SCI's or the SPI's line (name), as the command line asks for it; false with error
// filled when it cannot be opened.
bool open_part_line(const evm::PartLineOption& option, const char* name, evm::SciLink& line,
                    std::string* error) {
  if (option.tcp) {
    if (!line.open_tcp(option.host, option.port, error)) return false;
    std::fprintf(stderr, "evmsim: %s listening on %s\n", name, line.local_address().c_str());
    return true;
  }
  return line.open_terminal(option.path, error);
}

bool load_stimulus(const evm::Options& options, Board& board, std::string* error) {
  std::string text;
  std::vector<evm::StimulusEvent> events;
  if (!evm::read_load_file(options.stimulus_file, &text, error, evm::LoadFileKind::kStimulus)) {
    return false;
  }
  const unsigned hz = options.line.clock_hz != 0 ? options.line.clock_hz : kDefaultClock;
  if (!evm::parse_stimulus(text, hz, &events, error)) {
    *error = evm::shown_word(options.stimulus_file, evm::kShownNameLength) + ": " + *error;
    return false;
  }
  board.mcu.io().set_stimulus(std::move(events));
  return true;
}

// Counting starts before anything is loaded, so that the image holds the --load file too.
void start_coverage(Board& board) {
  board.record = std::make_unique<evm::ExecutionRecord>();
  board.image = std::make_unique<evm::LoadedImage>();
  board.cpu.record_into(board.record.get());
  board.monitor.keep_loads_in(board.image.get());
}

bool save_coverage(const evm::Options& options, const Board& board, std::string* error) {
  const unsigned hz = options.line.clock_hz != 0 ? options.line.clock_hz : kDefaultClock;
  return evm::save_coverage(options.coverage_file, {board.image->hash(), hz, 1}, *board.record,
                            error);
}

}  // namespace

int main(int argc, char** argv) {
  evm::Options options;
  std::string error;
  if (!evm::parse_options(argc, argv, &options, &error)) {
    std::fprintf(stderr, "evmsim: %s\n%s", error.c_str(), evm::usage_text());
    return 2;
  }
  if (options.help) {
    std::fputs(evm::usage_text(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts("evmsim " EVMSIM_VERSION);
    return 0;
  }
  auto board = std::make_unique<Board>(evm::IoOptions{options.irq_level, options.port_b_interrupts,
                                                      options.fixed_cop, options.line.clock_hz});
  board->cpu.power_up();
  if (!options.coverage_file.empty()) {
    if (!evm::coverage_file_usable(options.coverage_file, &error)) return fail(error);
    start_coverage(*board);
  }
  board->mcu.set_map(options.map);
  board->mcu.set_reset_runs(options.reset_runs);
  if (!options.load_file.empty()) {
    std::string text;
    std::optional<uint16_t> start;
    if (!evm::read_load_file(options.load_file, &text, &error)) return fail(error);
    if (!evm::load_srecord_text(text, board->bus, &start, &error, board->image.get())) {
      return fail(evm::shown_word(options.load_file, evm::kShownNameLength) + ": " + error);
    }
    if (start) {
      evm::Registers regs = board->cpu.registers();
      regs.pc = *start;
      board->cpu.set_registers(regs);
    }
  }
  if (!options.stimulus_file.empty() && !load_stimulus(options, *board, &error)) {
    return fail(error);
  }
  const int stop_fd = evm::open_stop_signal_fd();
  if (stop_fd < 0) return fail("cannot set up the stop signals");
  if (!options.trace_file.empty() && !board->trace.open(options.trace_file, board->mcu.io().pins(),
                                                        options.line.clock_hz, &error)) {
    return fail(error);
  }
  board->mcu.io().watch(&board->trace);
  const evm::PartLineOption sci_option{options.sci_path, options.sci_host, options.sci_port,
                                       options.sci_tcp};
  std::optional<evm::SciLink> sci;
  std::optional<evm::SciLink> spi;
  PartLines lines;
  if (sci_option.given()) {
    sci.emplace(board->mcu.io());
    if (!open_part_line(sci_option, "SCI", *sci, &error)) return fail(error);
    lines.sci = &*sci;
  }
  if (options.spi.given()) {
    spi.emplace(board->mcu.io(), evm::SciLink::Peripheral::kSpi);
    if (!open_part_line(options.spi, "SPI", *spi, &error)) return fail(error);
    lines.spi = &*spi;
  }
  int status = options.tcp ? serve_tcp(options, *board, lines, stop_fd)
                           : serve_link(options, *board, lines, stop_fd);
  close(stop_fd);
  // However the serving ended, the trace runs to the board's time now.
  board->mcu.settle();
  if (!board->trace.finish(board->cpu.cycles(), &error)) {
    fail(error);
    status = 1;
  }
  if (board->record && !save_coverage(options, *board, &error)) {
    fail(error);
    status = 1;
  }
  return status;
}
