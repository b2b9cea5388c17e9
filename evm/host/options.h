// evmsim's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/memory_map.h"
#include "host/line_server.h"

namespace evm {

// A line of the part's own (--spi PATH or --spi-tcp HOST:PORT).
struct PartLineOption {
  std::string path;  // a pseudo-terminal linked from path
  std::string host;  // or a TCP port
  uint16_t port = 0;
  bool tcp = false;

  bool given() const { return tcp || !path.empty(); }
};

struct Options {
  std::string link_path;  // --link PATH: serve on a pseudo-terminal linked from PATH
  std::string tcp_host;   // --tcp HOST:PORT: serve on a TCP port instead
  uint16_t tcp_port = 0;
  bool tcp = false;
  LineSettings line;          // --baud N: 10/N seconds a byte each way, 0 does not pace;
                              // --clock HZ: the core's bus clock, 0 runs it as fast as it goes
  std::string load_file;      // --load FILE: S-records loaded before the monitor starts
  std::string stimulus_file;  // --stimulus FILE: pin levels played at their board times
  std::string trace_file;     // --trace FILE: the pins' changes as a Value Change Dump
  std::string coverage_file;  // --coverage FILE: what the program ran, merged in at the end
  std::string sci_path;       // --sci PATH: the SCI's line on a pseudo-terminal linked from PATH
  std::string sci_host;       // --sci-tcp HOST:PORT: the SCI's line on a TCP port
  uint16_t sci_port = 0;
  bool sci_tcp = false;
  PartLineOption spi;             // --spi PATH, --spi-tcp HOST:PORT: the SPI's line
  bool irq_level = false;         // --irq-level: the IRQ line is edge-and-level sensitive
  uint8_t port_b_interrupts = 0;  // --port-b-irq HEX: port B pins that interrupt with IRQ
  std::optional<MapPart> map;     // --map PART: the part's memory map holds programs
  bool fixed_cop = false;         // --cop: the non-programmable COP is on
  bool reset_runs = false;        // --reset-runs: a reset runs the reset vector
  bool help = false;
  bool version = false;  // --version: print the version and exit
};

// Reads the arguments into options; --help and --version end the reading. False with
// error filled for a bad command line (unknown option, missing value, bad number, neither
// or both of --link and --tcp, both of --sci and --sci-tcp, or of --spi and --spi-tcp).
bool parse_options(int argc, const char* const* argv, Options* options, std::string* error);

// The usage text printed for --help and after a bad command line.
const char* usage_text();

}  // namespace evm
