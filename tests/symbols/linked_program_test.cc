// The symbols of programs that the real sdas6808 and sdld6808 assembled and linked:
// a relocatable module based at 0x0300, a program of two modules that both define a
// LOOP, and the absolute demo program. Every label stands at the address where its
// linked listing holds its line, every equate has its value, and a name of two modules
// is known by each module's name.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/asxxxx_programs.h"
#include "support/fake_seams.h"
#include "support/temp_folder.h"
#include "symbolic/display_commands.h"
#include "symbolic/nearest_symbol.h"
#include "symbolic/parsing/expression.h"
#include "symbols/listing_file.h"
#include "symbols/source_listing.h"
#include "symbols/symbol_file.h"
#include "symbols/symbol_table.h"
#include "symbols/symbol_tree.h"
#include "terminal/link/program_state.h"

namespace {

struct Expected {
  const char* name;  // as the table has it
  const char* value;
  const char* label;  // the label as the source writes it on its line; null: an equate
};

struct LinkedProgram : ::testing::Test {
  void SetUp() override {
    ASSERT_EQ(assemble_demo_program(folder.path()), "");
    ASSERT_EQ(assemble_linked_programs(folder.path()), "");
  }
  void load(const std::string& file) { load_path(folder.file(file)); }
  void load_path(const std::string& path) {
    std::snprintf(symbol_file_name, sizeof symbol_file_name, "%s", path.c_str());
    std::snprintf(load_file_name, sizeof load_file_name, "%s", "");
    std::snprintf(symbol_format, sizeof symbol_format, "A");
    fakes.console.clear();
    if (fakes.keys.left() == 0) fakes.keys.push(' ');  // for a screen that says something
    symbols_reload();
  }
  const SymbolRecord* find(const char* name) {
    SymbolRecord key{};
    std::snprintf(key.name, sizeof key.name, "%s", name);
    void** slot = symbol_table ? tree_find(symbol_table, &key) : nullptr;
    return slot ? static_cast<const SymbolRecord*>(*slot) : nullptr;
  }
  // Every symbol has its value; a label's line in the loaded listing is at that address.
  void expect_symbols(const std::vector<Expected>& expected) {
    const SourceListing* listing = source_listing();
    ASSERT_NE(listing, nullptr) << "the linked listings are the session's too";
    for (const Expected& e : expected) {
      SCOPED_TRACE(e.name);
      const SymbolRecord* record = find(e.name);
      ASSERT_NE(record, nullptr);
      EXPECT_STREQ(record->value, e.value);
      EXPECT_EQ(record->kind, e.label ? SymbolKind::kLabel : SymbolKind::kEquate);
      if (!e.label) continue;
      const SourceLine* line =
          source_line_at(*listing, static_cast<uint16_t>(std::stoul(e.value, nullptr, 16)));
      ASSERT_NE(line, nullptr);
      EXPECT_EQ(line->text.rfind(e.label, 0), 0u) << line->text;
    }
  }
  std::string annotation(uint16_t address) {
    NearestSymbol found;
    if (!find_annotating_symbol(address, &found)) return "none";
    char distance[8];
    std::snprintf(distance, sizeof distance, "+%04X", found.distance);
    return std::string(found.name) + (found.distance ? distance : "");
  }
  std::string resolved(const char* expression) {
    char text[64];
    char out[kAddressTextSize];
    char error[kErrorTextSize];
    std::snprintf(text, sizeof text, "%s", expression);
    return resolve_expression(text, out, error) ? std::string(out) : std::string(error);
  }

  FakeSeams fakes;
  TempFolder folder;
};

TEST_F(LinkedProgram, ARelocatableModuleHasEveryLabelAndEquateAtItsFinalAddress) {
  for (const char* file : {"reloc.sym", "reloc.map", "reloc.rst"}) {
    SCOPED_TRACE(file);
    load(file);
    expect_symbols({{"start", "0300", "START::"},
                    {"loop", "0302", "LOOP:"},
                    {"table", "030b", "TABLE:"},
                    {"cnt", "0090", nullptr},
                    {"limit", "0003", nullptr}});
    EXPECT_EQ(find("table")->area_end, 0x030Fu) << "the area ends after the table's 4 bytes";
    EXPECT_EQ(symbol_load_line(), "Symbol File (" + folder.file(file) + "): 5 symbols, from " +
                                      folder.file("reloc.rst") + " and the file.");
    EXPECT_EQ(fakes.console.text(), "") << "nothing left out: no screen";
  }
}

TEST_F(LinkedProgram, TwoModulesKeepTheirOwnLoopAndTheNameAloneIsRefused) {
  load("prog.map");
  expect_symbols({{"main", "0300", "MAIN::"},
                  {"m1.loop", "0302", "LOOP:"},
                  {"sub", "0340", "SUB::"},
                  {"m2.loop", "0342", "LOOP:"},
                  {"cnt", "0090", nullptr}});
  EXPECT_EQ(find("loop"), nullptr);
  const SourceListing* listing = source_listing();
  ASSERT_EQ(listing->modules.size(), 2u);
  EXPECT_EQ(listing->modules[0].name, "m1");
  EXPECT_EQ(listing->modules[1].name, "m2");
  EXPECT_EQ(listing->modules[1].listing, folder.file("m2.rst"));
  // The line said at load, on a screen of its own until a key.
  const std::string& said = symbol_load_line();
  EXPECT_NE(said.find("from " + folder.file("m1.rst") + ", " + folder.file("m2.rst")),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("in more than one module: loop (m1.loop 0302, m2.loop 0342)"),
            std::string::npos)
      << said;
  EXPECT_NE(fakes.console.text().find("loop (m1.loop 0302"), std::string::npos);
  EXPECT_EQ(fakes.keys.left(), 0u) << "the key was waited for";
  fakes.console.clear();
  char word[] = "sym";
  char rest[] = "";
  command_sym(word, rest);
  EXPECT_EQ(fakes.console.text(), " = off\n" + said) << "sym alone says it again";

  const struct {
    const char* expression;
    std::string result;
  } resolutions[] = {
      {"m1.loop", "0302"},
      {"m2.loop+1", "0343"},
      {"loop", "Symbol (loop) is in more than one module: m1.loop 0302, m2.loop 0342."},
      {"loop+1", "Symbol (loop) is in more than one module: m1.loop 0302, m2.loop 0342."},
      {"sub", "0340"},
  };
  for (const auto& r : resolutions) EXPECT_EQ(resolved(r.expression), r.result) << r.expression;

  const struct {
    uint16_t address;
    const char* annotation;
  } annotations[] = {
      {0x0304, "m1.loop+0002"}, {0x030D, "m1.loop+000B"}, {0x030E, "none"},
      {0x0343, "m2.loop+0001"}, {0x0345, "m2.loop+0003"}, {0x0346, "none"},
      {0x0090, "cnt"},          {0x0091, "none"},
  };
  for (const auto& a : annotations)
    EXPECT_EQ(annotation(a.address), a.annotation) << std::hex << a.address;
}

// text with each @ replaced by folder.
std::string in_folder(const char* text, const std::string& folder) {
  std::string out;
  for (const char* c = text; *c; ++c) out += *c == '@' ? folder + "/" : std::string(1, *c);
  return out;
}

std::string lower_case(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Linked with a map but without -u, so without linked listings: each module's .sym is
// taken with the area bases of the map. Every symbol has the value that the linked
// listings of a second link of the same program (with -u) give it.
TEST_F(LinkedProgram, WithoutLinkedListingsTheTablesAreTakenAtTheMapsAreaBases) {
  TempFolder plain;
  ASSERT_EQ(link_programs_with_maps(plain.path(), false), "");
  ASSERT_FALSE(std::filesystem::exists(plain.file("reloc.rst")));
  struct Annotation {
    uint16_t address;
    const char* annotation;
  };
  const struct {
    const char* file;
    const char* program;  // linked again with -u for its listings
    std::vector<Expected> symbols;
    std::vector<Annotation> annotations;
    const char* said;  // @: the folder
  } cases[] = {
      {"reloc.sym",
       "reloc",
       {{"start", "0300", "START"},
        {"loop", "0302", "LOOP"},
        {"table", "030b", "TABLE"},
        {"cnt", "0090", nullptr},
        {"limit", "0003", nullptr}},
       {{0x030E, "table+0003"}, {0x030F, "none"}, {0x0090, "cnt"}},
       "Symbol File (@reloc.sym): 5 symbols, from @reloc.sym with the area bases of"
       " @reloc.map and the file."},
      {"reloc.map",
       "reloc",
       {{"start", "0300", "START"}, {"table", "030b", "TABLE"}, {"limit", "0003", nullptr}},
       {{0x0305, "loop+0003"}},
       "Symbol File (@reloc.map): 5 symbols, from @reloc.sym with the area bases of"
       " @reloc.map and the file."},
      {"prog.map",
       "prog",
       {{"main", "0300", "MAIN"},
        {"m1.loop", "0302", "LOOP"},
        {"sub", "0340", "SUB"},
        {"m2.loop", "0342", "LOOP"},
        {"cnt", "0090", nullptr}},
       {{0x030D, "m1.loop+000B"}, {0x030E, "none"}, {0x0345, "m2.loop+0003"}, {0x0346, "none"}},
       "Symbol File (@prog.map): 5 symbols, from @m1.sym, @m2.sym with the area bases of"
       " @prog.map and the file; in more than one module: loop (m1.loop 0302, m2.loop 0342)"
       " (name one as MODULE.NAME)."},
      {"both.map",  // main's part of CODE first, reloc's after it
       "both",
       {{"init", "0300", "INIT"},
        {"main", "0303", "MAIN"},
        {"help", "030c", "HELP"},
        {"porta", "0000", nullptr},
        {"main.table", "0400", "TABLE"},
        {"start", "0311", "START"},
        {"loop", "0313", "LOOP"},
        {"reloc.table", "031c", "TABLE"},
        {"cnt", "0090", nullptr},
        {"limit", "0003", nullptr}},
       {{0x0310, "help+0004"},
        {0x031F, "reloc.table+0003"},
        {0x0320, "none"},
        {0x040D, "main.table+000D"},
        {0x040E, "none"}},
       "Symbol File (@both.map): 10 symbols, from @main.sym, @reloc.sym with the area bases"
       " of @both.map and the file; in more than one module: table (main.table 0400,"
       " reloc.table 031c) (name one as MODULE.NAME)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TempFolder linked;
    ASSERT_EQ(link_programs_with_maps(linked.path(), true, c.program), "");
    // The same symbols from the tables placed by the map, and from the linked listings.
    for (const TempFolder* place : {&plain, &linked}) {
      SCOPED_TRACE(place->path());
      load_path(place->file(c.file));
      if (place == &plain) {
        EXPECT_EQ(symbol_load_line(), in_folder(c.said, plain.path()));
      }
      for (const Expected& e : c.symbols) {
        SCOPED_TRACE(e.name);
        const SymbolRecord* record = find(e.name);
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->value, e.value);
        EXPECT_EQ(record->kind, e.label ? SymbolKind::kLabel : SymbolKind::kEquate);
      }
      for (const Annotation& a : c.annotations)
        EXPECT_EQ(annotation(a.address), a.annotation) << std::hex << a.address;
    }

    // Every label and equate of the linked listings, at the same value.
    load_path(plain.file(c.file));
    SourceListing listing;
    std::string said;
    ASSERT_TRUE(read_program_listings(
        program_listing_paths(linked.file(std::string(c.program) + ".map")), &listing, &said))
        << said;
    for (const ListingModule& module : listing.modules) {
      ASSERT_FALSE(module.symbols.empty()) << module.listing;
      for (const ListedSymbol& symbol : module.symbols) {
        std::string name = lower_case(symbol.name);
        const SymbolRecord* record = find(name.c_str());
        if (!record) record = find((lower_case(module.name) + "." + name).c_str());
        ASSERT_NE(record, nullptr) << module.name << " " << symbol.name;
        EXPECT_EQ(std::stoul(record->value, nullptr, 16), symbol.value) << symbol.name;
      }
    }
  }
  EXPECT_EQ(resolved("table"),
            "Symbol (table) is in more than one module: main.table 0400, reloc.table 031c.");
}

// Without a map of its name beside it, a module's table alone leaves its relocatable
// symbols out, and says so.
TEST_F(LinkedProgram, AModulesTableWithoutItsMapLeavesItsRelocatableSymbolsOut) {
  TempFolder plain;
  ASSERT_EQ(link_programs_with_maps(plain.path(), false), "");
  fakes.keys.push(' ');
  load_path(plain.file("m1.sym"));
  EXPECT_EQ(find("main"), nullptr);
  ASSERT_NE(find("cnt"), nullptr);
  EXPECT_NE(symbol_load_line().find("2 of relocatable areas left out"), std::string::npos)
      << symbol_load_line();
  EXPECT_NE(fakes.console.text().find("left out"), std::string::npos) << "said on a screen";
}

TEST_F(LinkedProgram, TheAbsoluteDemoProgramAsBefore) {
  load("t.sym");
  expect_symbols({{"start", "0100", "START:"},
                  {"loop", "010f", "LOOP:"},
                  {"double", "011c", "DOUBLE:"},
                  {"onehalf", "0129", "ONEHALF:"},
                  {"result", "0084", nullptr},
                  {"count", "0088", nullptr}});
  EXPECT_EQ(fakes.console.text(), "");
}

}  // namespace
