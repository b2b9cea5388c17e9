#include "host/options.h"

#include <charconv>
#include <string_view>

#include "core/shown_word.h"

namespace evm {

using namespace std::string_literals;

namespace {

bool parse_unsigned(std::string_view text, unsigned max, unsigned* value) {
  unsigned result = 0;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), result);
  if (status != std::errc() || end != text.data() + text.size() || text.empty() || result > max) {
    return false;
  }
  *value = result;
  return true;
}

bool parse_hex_byte(std::string_view text, uint8_t* value) {
  unsigned result = 0;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), result, 16);
  if (text.empty() || status != std::errc() || end != text.data() + text.size() || result > 0xFF) {
    return false;
  }
  *value = static_cast<uint8_t>(result);
  return true;
}

bool parse_host_port(std::string_view text, std::string* host_out, uint16_t* port_out) {
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return false;
  unsigned port = 0;
  if (!parse_unsigned(text.substr(colon + 1), 65535, &port)) return false;
  std::string_view host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  *host_out = std::string(host);
  *port_out = static_cast<uint16_t>(port);
  return true;
}

}  // namespace

bool parse_options(int argc, const char* const* argv, Options* options, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--help" || option == "-h") {
      options->help = true;
      return true;
    }
    if (option == "--version") {
      options->version = true;
      return true;
    }
    if (option == "--irq-level" || option == "--cop" || option == "--reset-runs") {
      bool& flag = option == "--irq-level" ? options->irq_level
                   : option == "--cop"     ? options->fixed_cop
                                           : options->reset_runs;
      flag = true;
      continue;
    }
    if (option != "--link" && option != "--tcp" && option != "--baud" && option != "--load" &&
        option != "--clock" && option != "--stimulus" && option != "--trace" &&
        option != "--coverage" && option != "--port-b-irq" && option != "--sci" &&
        option != "--sci-tcp" && option != "--map" && option != "--spi" && option != "--spi-tcp") {
      *error = "unknown option "s + shown_word(option);
      return false;
    }
    if (i + 1 >= argc) {
      *error = shown_word(option) + " needs a value";
      return false;
    }
    const std::string_view value = argv[++i];
    if (option == "--link") {
      options->link_path = std::string(value);
    } else if (option == "--load") {
      options->load_file = std::string(value);
    } else if (option == "--sci") {
      options->sci_path = std::string(value);
    } else if (option == "--sci-tcp") {
      if (!parse_host_port(value, &options->sci_host, &options->sci_port)) {
        *error = "bad address "s + shown_word(value) + " (HOST:PORT)";
        return false;
      }
      options->sci_tcp = true;
    } else if (option == "--spi") {
      options->spi.path = std::string(value);
    } else if (option == "--spi-tcp") {
      if (!parse_host_port(value, &options->spi.host, &options->spi.port)) {
        *error = "bad address "s + shown_word(value) + " (HOST:PORT)";
        return false;
      }
      options->spi.tcp = true;
    } else if (option == "--map") {
      options->map = map_part_named(value);
      if (!options->map) {
        *error = "no memory map "s + shown_word(value) + " (c8, c8a or 705c8a)";
        return false;
      }
    } else if (option == "--stimulus") {
      options->stimulus_file = std::string(value);
    } else if (option == "--trace") {
      options->trace_file = std::string(value);
    } else if (option == "--coverage") {
      options->coverage_file = std::string(value);
    } else if (option == "--port-b-irq") {
      if (!parse_hex_byte(value, &options->port_b_interrupts)) {
        *error = "bad pin mask "s + shown_word(value) + " (hexadecimal 00 to FF, bit n for PBn)";
        return false;
      }
    } else if (option == "--baud") {
      if (!parse_unsigned(value, 10000000, &options->line.baud)) {
        *error = "bad baud rate "s + shown_word(value);
        return false;
      }
    } else if (option == "--clock") {
      if (!parse_unsigned(value, 1000000000, &options->line.clock_hz)) {
        *error = "bad clock "s + shown_word(value) + " (0 to 1000000000 Hz)";
        return false;
      }
    } else if (!parse_host_port(value, &options->tcp_host, &options->tcp_port)) {
      *error = "bad address "s + shown_word(value) + " (HOST:PORT)";
      return false;
    } else {
      options->tcp = true;
    }
  }
  if (options->link_path.empty() == !options->tcp) {
    *error = "give one of --link PATH and --tcp HOST:PORT";
    return false;
  }
  if (!options->sci_path.empty() && options->sci_tcp) {
    *error = "give at most one of --sci PATH and --sci-tcp HOST:PORT";
    return false;
  }
  if (!options->spi.path.empty() && options->spi.tcp) {
    *error = "give at most one of --spi PATH and --spi-tcp HOST:PORT";
    return false;
  }
  return true;
}

const char* usage_text() {
  return "usage: evmsim (--link PATH | --tcp HOST:PORT) [--baud N] [--clock HZ]\n"
         "              [--load FILE] [--stimulus FILE] [--trace FILE.vcd]\n"
         "              [--coverage FILE]\n"
         "              [--irq-level] [--port-b-irq HEX]\n"
         "              [--sci PATH | --sci-tcp HOST:PORT]\n"
         "              [--spi PATH | --spi-tcp HOST:PORT]\n"
         "              [--map c8|c8a|705c8a] [--cop] [--reset-runs]\n"
         "  --link PATH      serve the monitor on a pseudo-terminal; PATH links to it\n"
         "  --tcp HOST:PORT  serve the monitor on a TCP port, one connection at a time\n"
         "  --baud N         pace the line at N baud, 8N1 (default 9600; 0 does not pace)\n"
         "  --clock HZ       run the core at HZ (default 2000000; 0 as fast as it goes)\n"
         "  --load FILE      load an S-record file before the monitor starts\n"
         "  --stimulus FILE  put pin levels on the inputs at their board times\n"
         "  --trace FILE     write every change of the pins to FILE as a VCD\n"
         "  --coverage FILE  record what the program runs; merged into FILE at the end\n"
         "  --irq-level      IRQ is edge-and-level sensitive (default: edge only)\n"
         "  --port-b-irq HEX port B pins that interrupt with IRQ (default 00)\n"
         "  --sci PATH       the SCI's line on a pseudo-terminal; PATH links to it\n"
         "  --sci-tcp HOST:PORT  the SCI's line on a TCP port, one connection at a time\n"
         "  --spi PATH       the SPI's line on a pseudo-terminal; PATH links to it\n"
         "  --spi-tcp HOST:PORT  the SPI's line on a TCP port, one connection at a time\n"
         "  --map PART       hold programs to the part's memory map (c8, c8a, 705c8a)\n"
         "  --cop            the non-programmable COP watchdog is on (the mask option)\n"
         "  --reset-runs     a reset runs the reset vector instead of stopping the run\n"
         "  -h, --help       print this text and exit\n"
         "  --version        print the version and exit\n";
}

}  // namespace evm
