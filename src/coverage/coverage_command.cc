#include "coverage/coverage_command.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "console/console_output.h"
#include "console/visible_text.h"
#include "coverage/cobertura_report.h"
#include "coverage/coverage_map.h"
#include "coverage/coverage_record.h"
#include "coverage/cycle_profile.h"
#include "coverage/lcov_tracefile.h"
#include "platform/console_sink.h"
#include "platform/key_source.h"
#include "platform/replacing_file.h"
#include "platform/seams.h"
#include "settings/settings_file.h"
#include "symbols/listing_file.h"
#include "symbols/srecord_image.h"
#include "terminal/link/program_state.h"

namespace {

constexpr int kDone = 0;
constexpr int kFileFault = 1;
constexpr int kBadArguments = 2;

constexpr const char* kUsage =
    "usage: vok --coverage RECORD [--listing FILE]... [--lcov FILE] [--cobertura FILE]\n"
    "                             [--profile] [--test-name NAME]\n";

struct CoverageOptions {
  std::string record;
  std::vector<std::string> listings;
  std::string lcov;
  std::string cobertura;
  bool profile = false;
  std::string test_name;
};

// No key comes while the listings are read: standard input is not the user's.
class NoKeys : public KeySource {
 public:
  bool key_available() override { return false; }
  int take_key() override { return 0; }
};

void say(const std::string& text) { write_standard_error((text + "\n").c_str()); }

int bad_arguments(const std::string& fault) {
  say("vok: " + fault);
  write_standard_error(kUsage);
  return kBadArguments;
}

// Reads argv[2..] (argv[1] is --coverage); the status to end with, or -1 to go on.
int read_options(int argc, char** argv, CoverageOptions* options) {
  for (int i = 2; i < argc; ++i) {
    const std::string word = argv[i];
    const bool has_value = i + 1 < argc;
    if (word == "--profile") {
      options->profile = true;
    } else if (word == "--listing" || word == "--lcov" || word == "--cobertura" ||
               word == "--test-name") {
      if (!has_value) return bad_arguments("option '" + word + "' needs a value");
      const std::string value = argv[++i];
      if (word == "--listing") options->listings.push_back(value);
      if (word == "--lcov") options->lcov = value;
      if (word == "--cobertura") options->cobertura = value;
      if (word == "--test-name") options->test_name = value;
    } else if (word.starts_with("-") && word != "-") {
      return bad_arguments("unknown option '" + visible_text(word.c_str()) + "' of --coverage");
    } else if (options->record.empty()) {
      options->record = word;
    } else {
      return bad_arguments("one record only: '" + visible_text(word.c_str()) + "' is one too many");
    }
  }
  if (options->record.empty())
    return bad_arguments("--coverage needs the record of evmsim --coverage");
  if (options->test_name.find_first_of(",\n") != std::string::npos)
    return bad_arguments("a test name holds neither a comma nor a line end");
  if (options->lcov.empty() && options->cobertura.empty() && !options->profile) options->lcov = "-";
  return -1;
}

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Names each source file from the folder of the listing that names it, as its
// assembler saw it.
void name_files_from_their_listings(SourceListing* listing) {
  std::vector<bool> named(listing->files.size(), false);
  for (const ListingModule& module : listing->modules) {
    const std::string folder = folder_of(module.listing);
    for (uint32_t i = 0; i < module.line_count; ++i) {
      const uint32_t file = listing->lines[module.first_line + i].file;
      if (named[file]) continue;
      named[file] = true;
      if (!listing->files[file].starts_with("/"))
        listing->files[file] = folder + listing->files[file];
    }
  }
}

// The listings named, or those of the program beside the files of vok.prf (a listing
// for each module), read into one by the listing readers.
bool read_listings(const CoverageOptions& options, SourceListing* listing) {
  std::vector<std::string> paths = options.listings;
  if (paths.empty()) {
    settings_load();
    paths = source_listings_beside();
    if (paths.empty()) {
      say("vok: no listing beside the symbol file or the load file of vok.prf: name one with "
          "--listing");
      return false;
    }
  }
  std::string said;
  const bool read = read_program_listings(paths, listing, &said);
  if (!said.empty()) say("vok: " + said);
  if (!read) return false;
  name_files_from_their_listings(listing);
  return true;
}

bool write_output(const std::string& path, const std::string& text, const char* what) {
  if (path == "-") {
    console_write(text.data(), text.size());
    console_flush();
    return true;
  }
  ReplacingFile file;
  if (file.begin(path.c_str()) && file.write(text.data(), text.size()) && file.commit())
    return true;
  say("vok: the " + std::string(what) + " " + visible_text(path.c_str()) +
      " cannot be written: " + std::strerror(file.error() ? file.error() : EIO));
  return false;
}

// The hash that evmsim names a loaded program by (evmsim(1)): FNV-1a, 64 bits, over
// the address, high byte first, and the value of each byte loaded, in address order.
uint64_t image_hash(const SrecordImage& image) {
  uint64_t hash = 0xcbf29ce484222325u;
  auto mix = [&hash](uint8_t byte) { hash = (hash ^ byte) * 0x100000001b3u; };
  for (uint32_t address = 0; address < 0x10000; ++address) {
    if (!image.present.test(address)) continue;
    mix(static_cast<uint8_t>(address >> 8));
    mix(static_cast<uint8_t>(address));
    mix(image.memory[address]);
  }
  return hash;
}

// With the listing of vok.prf's files: one line when the record is not that of the load
// file they name (the report would then describe the wrong program).
void check_load_file(const CoverageOptions& options, const CoverageRecord& record) {
  if (!options.listings.empty() || load_file_name[0] == '\0') return;
  auto image = std::make_unique<SrecordImage>();
  if (!read_srecord_image(load_file_name, image.get()) || image_hash(*image) == record.image)
    return;
  say("vok: the coverage record " + visible_text(options.record.c_str()) + " is not that of " +
      visible_text(load_file_name) +
      " (its image differs): the report may not describe that program.");
}

std::string hex4(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

void tell_unlisted(const CoverageMap& map) {
  if (map.unlisted_addresses == 0) return;
  say("vok: code that no listing holds ran: " + std::to_string(map.unlisted_addresses) +
      " instruction" + (map.unlisted_addresses == 1 ? "" : "s") + ", " +
      std::to_string(map.unlisted_runs) + " run" + (map.unlisted_runs == 1 ? "" : "s") +
      ", the first at $" + hex4(map.first_unlisted) + ".");
}

int produce(const CoverageOptions& options) {
  CoverageRecord record;
  std::string reason;
  if (!read_coverage_record(options.record.c_str(), &record, &reason)) {
    say("vok: the coverage record " + visible_text(options.record.c_str()) + ": " + reason);
    return kFileFault;
  }
  auto listing = std::make_unique<SourceListing>();
  if (!read_listings(options, listing.get())) return kFileFault;
  check_load_file(options, record);
  const CoverageMap map = map_coverage(record, *listing, "");
  tell_unlisted(map);
  bool written = true;
  if (!options.lcov.empty())
    written =
        write_output(options.lcov, lcov_tracefile(map, options.test_name), "tracefile") && written;
  if (!options.cobertura.empty()) {
    const int64_t now = static_cast<int64_t>(std::time(nullptr)) * 1000;
    written = write_output(options.cobertura, cobertura_report(map, "vok " VOK_VERSION, now),
                           "Cobertura report") &&
              written;
  }
  if (options.profile) written = write_output("-", cycle_profile(map), "profile") && written;
  return written ? kDone : kFileFault;
}

}  // namespace

bool is_coverage_command(int argc, char** argv) {
  return argc >= 2 && std::strcmp(argv[1], "--coverage") == 0;
}

int run_coverage_command(int argc, char** argv) {
  CoverageOptions options;
  const int status = read_options(argc, argv, &options);
  if (status >= 0) return status;
  Seams saved = seams();
  NoKeys keys;
  seams().keys = &keys;
  const int result = produce(options);
  seams() = saved;
  return result;
}
