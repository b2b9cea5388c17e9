// The listing readers against listings that the real sdas6808 and sdld6808 write, and
// against the Motorola listing of examples/t_motorola.sym.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/break_signal.h"
#include "platform/seams.h"
#include "support/asxxxx_programs.h"
#include "support/example_files.h"
#include "support/fake_seams.h"
#include "support/temp_folder.h"
#include "symbols/listing_file.h"
#include "symbols/source_listing.h"
#include "symbols/symbol_file.h"
#include "symbols/symbol_table.h"
#include "terminal/link/program_state.h"

namespace {

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

struct ListingTest : ::testing::Test {
  // Loads path as the listing; the line said about it goes to said.
  const SourceListing* load(const std::string& path) {
    said.clear();
    if (!load_source_listing(path.c_str(), &said)) return nullptr;
    return source_listing();
  }
  // "file:line" of the line that holds address, or "none".
  std::string place_of(uint16_t address) {
    const SourceListing* listing = source_listing();
    const SourceLine* line = listing ? source_line_at(*listing, address) : nullptr;
    if (!line) return "none";
    return listing->files[line->file] + ":" + std::to_string(line->number);
  }
  // Every line of code stands in its source file at its number with its text, where
  // the file's lines are those of `source` (of the file named by its own name) cut from
  // `column` on; lines of a macro's expansion stand at the line that called the macro.
  void expect_lines_are_the_sources(const std::string& where, size_t column,
                                    const std::string& macro_call = "") {
    const SourceListing* listing = source_listing();
    ASSERT_NE(listing, nullptr);
    ASSERT_FALSE(listing->by_address.empty());
    for (uint32_t place : listing->by_address) {
      const SourceLine& line = listing->lines[place];
      std::vector<std::string> file = lines_of(where + "/" + listing->files[line.file]);
      ASSERT_GE(file.size(), line.number) << listing->files[line.file];
      std::string source = file[line.number - 1];
      source = source.size() > column ? source.substr(column) : "";
      SCOPED_TRACE(listing->files[line.file] + ":" + std::to_string(line.number) + " " + line.text);
      if (source != line.text) {
        EXPECT_FALSE(macro_call.empty());
        EXPECT_NE(source.find(macro_call), std::string::npos) << "an expansion, at its call";
      }
    }
  }

  FakeSeams fakes;
  TempFolder folder;
  std::string said;
};

TEST_F(ListingTest, TheDemoProgramsListingsPlaceEveryLineOfCode) {
  ASSERT_EQ(assemble_demo_program(folder.path()), "");
  for (const char* name : {"t.rst", "t.lst"}) {
    SCOPED_TRACE(name);
    ASSERT_NE(load(folder.file(name)), nullptr) << said;
    EXPECT_EQ(said, "") << "nothing to say about a whole listing";
    expect_lines_are_the_sources(folder.path(), 0);
    EXPECT_EQ(place_of(0x010F), "t.asm:29");
    EXPECT_EQ(source_line_at(*source_listing(), 0x010F)->text.substr(0, 22),
              "LOOP:   bsr     DOUBLE");
    EXPECT_EQ(place_of(0x0104), "t.asm:23") << "inside an instruction of three bytes";
    EXPECT_EQ(place_of(0x012C), "t.asm:47") << "the last byte of the data";
    EXPECT_EQ(place_of(0x012D), "none");
    EXPECT_EQ(place_of(0x0080), "none") << "an equate holds no code";
    EXPECT_EQ(listing_disagreement(folder.file("t.s19").c_str()), "")
        << "every byte is the S-record file's";
  }
  // Without -s the listing ends with the symbol table, which holds no lines of code.
  ASSERT_EQ(run_in(folder.path(), "cp t.asm u.asm && sdas6808 -c -l u.asm"), "");
  ASSERT_NE(load(folder.file("u.lst")), nullptr) << said;
  EXPECT_EQ(said, "");
  EXPECT_EQ(place_of(0x010F), "u.asm:29");
  EXPECT_EQ(source_listing()->by_address.size(), 23u);
}

TEST_F(ListingTest, AreasIncludeFileAndMacroOfALinkedProgram) {
  ASSERT_EQ(assemble_multi_program(folder.path()), "");
  ASSERT_NE(load(folder.file("main.rst")), nullptr) << said;
  EXPECT_EQ(said, "");
  expect_lines_are_the_sources(folder.path(), 0, "SETB");
  const struct {
    uint16_t address;
    const char* place;
    const char* why;
  } cases[] = {
      {0x0200, "defs.inc:7", "the include file's code, at the start of CODE"},
      {0x0202, "defs.inc:8", "its last line"},
      {0x0203, "main.asm:4", "back in main.asm after the include"},
      {0x0207, "main.asm:6", "jsr"},
      {0x020C, "main.asm:12", "a macro's expansion is placed at its call"},
      {0x020E, "main.asm:12", "its second line too"},
      {0x0210, "main.asm:13", "the line after the call"},
      {0x0300, "main.asm:9", "the DATA area"},
      {0x0309, "main.asm:9", "a line of bytes alone goes on the line before"},
      {0x030A, "main.asm:10", ".dw"},
  };
  for (const auto& c : cases) EXPECT_EQ(place_of(c.address), c.place) << c.why;
  EXPECT_EQ(listing_disagreement(folder.file("main.s19").c_str()), "");

  // The assembler's own listing has no final addresses for relocatable areas.
  EXPECT_EQ(load(folder.file("main.lst")), nullptr);
  EXPECT_EQ(said, "Listing (" + folder.file("main.lst") +
                      "): its 11 lines of code are in relocatable areas, whose addresses the"
                      " .rst of sdld6808 -u has: not loaded.");
}

TEST_F(ListingTest, AMotorolaListingIsPlacedByItsOwnNameAndLineNumber) {
  std::string path = folder.write("t_motorola.sym", example_file("t_motorola.sym"));
  ASSERT_NE(load(path), nullptr) << said;
  EXPECT_EQ(said, "");
  expect_lines_are_the_sources(folder.path(), 21);
  EXPECT_EQ(place_of(0x0103), "t_motorola.sym:9");
  EXPECT_EQ(place_of(0x010F), "t_motorola.sym:15");
  EXPECT_EQ(source_line_at(*source_listing(), 0x0110)->text, "LOOP    BSR   DOUBLE");
  EXPECT_EQ(place_of(0x0080), "none") << "EQU";
  std::string load_file = folder.write("t.mot", example_file("t.mot"));
  EXPECT_EQ(listing_disagreement(load_file.c_str()), "");
}

TEST_F(ListingTest, DamagedListingsAreRefusedOrReadInPartWithOneLine) {
  ASSERT_EQ(assemble_demo_program(folder.path()), "");
  const std::string whole = folder.read("t.rst");
  const size_t loop = whole.find("   010F AD 0B");
  ASSERT_NE(loop, std::string::npos);
  std::string binary;
  for (int i = 0; i < 4000; ++i) binary.push_back(static_cast<char>((i * 7919) % 256));
  std::string with_garbage = whole;
  with_garbage.insert(loop, std::string("\x01\x02\xff garbage\n", 12) + "   0999 ZZ\n");
  const struct {
    std::string bytes;
    bool loaded;
    std::string said;  // a part of the line said
    std::string loop;  // where 010F is placed
    const char* why;
  } cases[] = {
      {whole.substr(0, loop + 8), true, "", "none", "cut inside the line of LOOP"},
      {whole.substr(0, loop), true, "", "none", "cut before it"},
      {binary, false, "not loaded", "none", "a binary file"},
      {std::string(), false, "holds no line of code", "none", "an empty file"},
      {with_garbage, true, "2 lines that could not be read skipped: 23 lines of code", "t.asm:29",
       "lines that cannot be read amid the listing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    discard_source_listing();
    bool loaded = load(folder.write("t.rst", c.bytes)) != nullptr;
    EXPECT_EQ(loaded, c.loaded) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), std::string::npos) << "one line";
    EXPECT_EQ(place_of(0x010F), c.loop);
  }
}

TEST_F(ListingTest, AListingOfAnotherRadixIsRefused) {
  ASSERT_EQ(
      run_in(folder.path(), "cp '" VOK_SOURCE_DIR "/examples/t.asm' . && sdas6808 -d -c -l t.asm"),
      "");
  EXPECT_EQ(load(folder.file("t.lst")), nullptr);
  EXPECT_NE(said.find("is not a hexadecimal listing"), std::string::npos) << said;
}

TEST_F(ListingTest, AStaleListingIsToldInOneLine) {
  ASSERT_EQ(assemble_demo_program(folder.path()), "");
  ASSERT_NE(load(folder.file("t.rst")), nullptr);
  // The program changed after the listing was made: LDX #4 became LDX #5.
  std::string records = folder.read("t.s19");
  size_t at = records.find("AE04");
  ASSERT_NE(at, std::string::npos);
  records.replace(at, 4, "AE05");
  // The checksum of that record goes down by one.
  size_t end = records.find('\n', at);
  size_t sum_at = end - 2 - (records[end - 1] == '\r' ? 1 : 0);
  unsigned sum = std::stoul(records.substr(sum_at, 2), nullptr, 16);
  char digits[3];
  std::snprintf(digits, sizeof digits, "%02X", (sum - 1) & 0xFF);
  records.replace(sum_at, 2, digits);
  std::string changed = folder.write("new.s19", records);
  EXPECT_EQ(listing_disagreement(changed.c_str()), "Listing (" + folder.file("t.rst") +
                                                       ") is not that of " + changed +
                                                       ": 1 byte differs, the first at 0102.");
  EXPECT_EQ(listing_disagreement(folder.file("missing.s19").c_str()), "")
      << "nothing to compare with";
}

TEST_F(ListingTest, TheListingIsFoundBesideTheFilesUnlessOneIsChosen) {
  ASSERT_EQ(assemble_demo_program(folder.path()), "");
  std::string motorola = folder.write("m.sym", example_file("t_motorola.sym"));
  const struct {
    std::string symbols, format, load;
    ListingChoice choice;
    std::string named;
    std::string found;  // "" for none
    const char* why;
  } cases[] = {
      {folder.file("t.sym"), "A", "", ListingChoice::kBeside, "", folder.file("t.rst"),
       "the .rst beside the symbol file before the .lst"},
      {folder.file("x.sym"), "A", folder.file("t.s19"), ListingChoice::kBeside, "",
       folder.file("t.rst"), "beside the load file"},
      {motorola, "M", "", ListingChoice::kBeside, "", motorola,
       "the Motorola symbol file is its own listing"},
      {motorola, "A", "", ListingChoice::kBeside, "", "", "not when read as Avocet"},
      {folder.file("t.sym"), "A", "", ListingChoice::kNamed, folder.file("t.lst"),
       folder.file("t.lst"), "the one named"},
      {folder.file("t.sym"), "A", "", ListingChoice::kOff, "", "", "none when turned off"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::snprintf(symbol_file_name, sizeof symbol_file_name, "%s", c.symbols.c_str());
    std::snprintf(symbol_format, sizeof symbol_format, "%s", c.format.c_str());
    std::snprintf(load_file_name, sizeof load_file_name, "%s", c.load.c_str());
    choose_source_listing(c.choice, c.named);
    reload_source_listing();
    EXPECT_EQ(source_listing_name(), c.found);
    EXPECT_EQ(source_listing() != nullptr, !c.found.empty());
  }
}

// Keys from nobody; Ctrl-C is struck once the load has looked at the keyboard `after`
// times (it looks once per line).
struct BreakAfter : KeySource {
  explicit BreakAfter(int after) : left(after) {}
  bool key_available() override {
    if (--left == 0) break_pending = 1;
    return false;
  }
  int take_key() override { return 0; }
  int left;
};

TEST_F(ListingTest, CtrlCStopsALoadAndAHugeFileIsCut) {
  std::string lines;
  for (int i = 0; i < 5000; ++i) lines += "0100 9C              START   RSP\n";
  std::string path = folder.write("long.lst", lines);
  BreakAfter keys(101);
  KeySource* saved = seams().keys;
  seams().keys = &keys;
  const SourceListing* listing = load(path);
  seams().keys = saved;
  ASSERT_NE(listing, nullptr) << said;
  EXPECT_EQ(listing->by_address.size(), 100u) << "the lines read before the break stay";
  EXPECT_EQ(said, "Listing (" + path + "), stopped: 100 lines of code.");
  EXPECT_EQ(break_pending, 0) << "the break has been acted on";

  std::string sparse = folder.write("sparse.lst", "0100 9C              START   RSP\n");
  ASSERT_EQ(truncate(sparse.c_str(), int64_t{64} << 30), 0) << "64 GB of holes after the line";
  ASSERT_NE(load(sparse), nullptr) << said;
  EXPECT_EQ(said, "Listing (" + sparse +
                      "), cut after 32 MB or 1048576 lines, 1 line that could"
                      " not be read skipped: 1 line of code.");
}

// The symbol table as "name=value" lines in name order.
std::string symbols_shown() {
  std::string shown;
  if (!symbol_table) return shown;
  for (void** slot = tree_next(symbol_table, nullptr); slot; slot = tree_next(symbol_table, slot)) {
    auto* record = static_cast<SymbolRecord*>(*slot);
    shown += std::string(record->name) + "=" + record->value + " ";
  }
  return shown;
}

TEST_F(ListingTest, AnAsxxxxSymbolTableOrMapIsReadWhateverTheFormatLetter) {
  ASSERT_EQ(assemble_demo_program(folder.path()), "");
  ASSERT_EQ(assemble_multi_program(folder.path()), "");
  choose_source_listing(ListingChoice::kOff);
  const struct {
    std::string file, format, symbols;
    std::string screen;  // a part of the line said, on a screen that waits for a key
    const char* why;
  } cases[] = {
      {"t.sym", "A",
       "copy=0103 count=0088 done=0119 double=011c loop=010f onehalf=0129 result=0084 "
       "start=0100 value=0080 ",
       "", "the assembler's table, absolute area and equates"},
      {"t.sym", "M",
       "copy=0103 count=0088 done=0119 double=011c loop=010f onehalf=0129 "
       "result=0084 start=0100 value=0080 ",
       "", "the same under the Motorola letter"},
      {"main.sym", "A", "help=020c init=0200 main=0203 porta=0000 table=0300 ", "",
       "the linked listing beside it has every final value"},
      {"main.map", "A", "help=020c init=0200 main=0203 porta=0000 table=0300 ", "",
       "the map names the module, whose linked listing is beside it"},
      {"alone/main.sym", "A", "help=020c init=0200 main=0203 porta=0000 table=0300 ", "",
       "without the linked listing, the table's values at the area bases of the map beside"},
      {"alone/main.map", "A", "help=020c init=0200 main=0203 porta=0000 table=0300 ", "",
       "without it, the map places the table of its module"},
      {"table/main.sym", "A", "porta=0000 ",
       "main.sym): 1 symbol; 4 of relocatable areas left out (link with sdld6808 -u for"
       " the .rst, or name the map of -m).",
       "without listing and map relocatable symbols have no final value"},
      {"map/main.map", "A", "main=0203 table=0300 ", "",
       "the map alone: its linked values of the globals"},
  };
  for (const char* place : {"alone", "table", "map"})
    std::filesystem::create_directory(folder.file(place));
  for (const char* name : {"main.sym", "main.map"})
    std::filesystem::copy_file(folder.file(name), folder.file(std::string("alone/") + name));
  std::filesystem::copy_file(folder.file("main.sym"), folder.file("table/main.sym"));
  std::filesystem::copy_file(folder.file("main.map"), folder.file("map/main.map"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    fakes.console.clear();
    if (!c.screen.empty()) fakes.keys.push(' ');
    std::snprintf(symbol_file_name, sizeof symbol_file_name, "%s", folder.file(c.file).c_str());
    std::snprintf(symbol_format, sizeof symbol_format, "%s", c.format.c_str());
    symbols_reload();
    EXPECT_EQ(symbols_shown(), c.symbols);
    if (c.screen.empty()) {
      EXPECT_EQ(fakes.console.text(), "") << "nothing to say";
    } else {
      EXPECT_NE(fakes.console.text().find(c.screen), std::string::npos) << fakes.console.text();
      EXPECT_EQ(fakes.keys.left(), 0u) << "the key was waited for";
    }
  }
}

}  // namespace
