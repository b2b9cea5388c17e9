// Firmware coverage as a CI job makes it: the examples run by their batch files on
// evmsim --coverage, and vok --coverage turning the record into an lcov tracefile that
// the real lcov and genhtml read, a Cobertura report read back by xmllint, and the
// cycle profile; the hits checked against what the programs' loops imply.
#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/asxxxx_programs.h"
#include "support/detached_process.h"
#include "support/evmsim_runner.h"
#include "support/example_files.h"
#include "support/temp_folder.h"

namespace {

// The program's files and vok.prf (which names t's) in a folder of their own.
void copy_example(const TempFolder& folder, const std::string& name) {
  for (const std::string file : {"vok.prf", "t.mot", "t.sym", "t.rst", "t.asm", "t.vok"})
    folder.write(file, example_file(file));
  for (const std::string kind : {".mot", ".rst", ".asm", ".vok"})
    folder.write(name + kind, example_file(name + kind));
}

// vok with arguments in folder: its exit status, its output in *out, its errors in *err.
int run_vok(const TempFolder& folder, std::vector<std::string> arguments,
            std::string* out = nullptr, std::string* err = nullptr) {
  DetachedOptions o;
  o.arguments = std::move(arguments);
  o.working_directory = folder.path();
  DetachedProcess vok(o);
  const int status = vok.wait_exit(60000);
  if (out) *out = vok.out();
  if (err) *err = vok.err();
  return status;
}

// The batch file on evmsim --coverage RECORD (at the real line's speed), evmsim then
// stopped so that it writes the record.
void run_recorded(const TempFolder& folder, const std::string& batch, const std::string& record) {
  EvmsimRunner board(folder.path(), {"--baud", "9600", "--coverage", folder.file(record)});
  ASSERT_TRUE(board.ready());
  std::string out;
  std::string err;
  ASSERT_EQ(run_vok(folder, {"--batch", batch, board.link()}, &out, &err), 0) << out << err;
}

// What a shell command prints; *status its exit status.
std::string shell(const TempFolder& folder, const std::string& command, int* status) {
  const std::string line = "cd '" + folder.path() + "' && " + command + " 2>&1";
  std::string out;
  FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) return out;
  char piece[4096];
  size_t count = 0;
  while ((count = fread(piece, 1, sizeof piece, pipe)) > 0) out.append(piece, count);
  const int raw = pclose(pipe);
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

// The tracefile's records of one kind ("DA", "BRDA", "FNDA") in the record of source: the
// text after the colon, keyed by what stands before its count.
std::map<std::string, std::string> tracefile_entries(const std::string& tracefile,
                                                     const std::string& source,
                                                     const std::string& kind) {
  std::map<std::string, std::string> found;
  bool inside = false;
  size_t at = 0;
  while (at < tracefile.size()) {
    size_t end = tracefile.find('\n', at);
    if (end == std::string::npos) end = tracefile.size();
    const std::string line = tracefile.substr(at, end - at);
    at = end + 1;
    if (line.rfind("SF:", 0) == 0) inside = line.substr(3) == source;
    if (!inside || line.rfind(kind + ":", 0) != 0) continue;
    const std::string value = line.substr(kind.size() + 1);
    if (kind == "FNDA") {
      const size_t comma = value.find(',');
      found[value.substr(comma + 1)] = value.substr(0, comma);
    } else {
      const size_t comma = value.rfind(',');
      found[value.substr(0, comma)] = value.substr(comma + 1);
    }
  }
  return found;
}

struct Hits {
  const char* key;  // a line number, or line,block,branch for BRDA
  const char* count;
  const char* why;
};

void expect_hits(const std::map<std::string, std::string>& entries,
                 std::initializer_list<Hits> expected) {
  for (const Hits& h : expected) {
    auto found = entries.find(h.key);
    ASSERT_NE(found, entries.end()) << h.key << " (" << h.why << ") is not in the tracefile";
    EXPECT_EQ(found->second, h.count) << h.key << ": " << h.why;
  }
}

class Coverage : public ::testing::Test {
 protected:
  TempFolder folder;
};

// t.asm: the copy loop runs four times, LOOP three (t.vok's g to the breakpoint at LOOP,
// then p to the SWI), DOUBLE is called three times.
TEST_F(Coverage, TheDemoRunByItsBatchFileGivesTheHitsItsLoopsImply) {
  copy_example(folder, "t");
  run_recorded(folder, "t.vok", "t.cov");
  std::string err;
  // The listing as symbolic mode finds it: t.rst beside the t.sym of vok.prf.
  ASSERT_EQ(run_vok(folder, {"--coverage", "t.cov", "--lcov", "t.info", "--cobertura", "t.xml"},
                    nullptr, &err),
            0)
      << err;
  EXPECT_EQ(err, "");
  const std::string tracefile = folder.read("t.info");
  expect_hits(tracefile_entries(tracefile, "t.asm", "DA"),
              {{"21", "1", "START: rsp"},
               {"22", "1", "ldx #4"},
               {"23", "4", "COPY: a byte of ONEHALF each time"},
               {"26", "4", "decx"},
               {"27", "4", "bne COPY"},
               {"28", "1", "clr *COUNT"},
               {"29", "3", "LOOP: bsr DOUBLE"},
               {"33", "3", "bne LOOP"},
               {"34", "1", "DONE: swi"},
               {"35", "0", "bra START: never reached"},
               {"39", "3", "DOUBLE: once a call"},
               {"45", "3", "rts"}});
  // Lines without code are not counted: comments, equates, the .org, ONEHALF's data.
  const auto lines = tracefile_entries(tracefile, "t.asm", "DA");
  for (const char* none : {"1", "16", "20", "36", "47"}) EXPECT_EQ(lines.count(none), 0u) << none;
  EXPECT_EQ(lines.size(), 22u);
  expect_hits(tracefile_entries(tracefile, "t.asm", "BRDA"),
              {{"27,0,0", "3", "bne COPY taken three times"},
               {"27,0,1", "1", "and not taken once"},
               {"33,0,0", "2", "bne LOOP taken twice"},
               {"33,0,1", "1", "and not taken once"}});
  expect_hits(tracefile_entries(tracefile, "t.asm", "FNDA"), {{"DOUBLE", "3", "bsr DOUBLE"}});
  EXPECT_NE(tracefile.find("FN:39,DOUBLE\n"), std::string::npos) << tracefile;

  int status = -1;
  const std::string summary =
      shell(folder, "lcov --summary t.info --rc lcov_branch_coverage=1", &status);
  EXPECT_EQ(status, 0) << summary;
  EXPECT_NE(summary.find("lines......: 95.5% (21 of 22 lines)"), std::string::npos) << summary;
  EXPECT_NE(summary.find("functions..: 100.0% (1 of 1 function)"), std::string::npos) << summary;
  EXPECT_NE(summary.find("branches...: 100.0% (4 of 4 branches)"), std::string::npos) << summary;
  const std::string html = shell(folder, "genhtml --branch-coverage -q -o html t.info", &status);
  EXPECT_EQ(status, 0) << html;
  // genhtml's first page lists the folders of the sources; the folder's page names t.asm.
  const std::string index = folder.read("html/index.html");
  const size_t link = index.find("/index.html\"");
  ASSERT_NE(link, std::string::npos) << index;
  const std::string page =
      index.substr(index.rfind('"', link) + 1, link - index.rfind('"', link) - 1);
  EXPECT_NE(folder.read("html/" + page + "/index.html").find(">t.asm</a>"), std::string::npos)
      << page;

  struct Query {
    const char* xpath;
    const char* value;
  };
  for (const Query& q : {
           Query{"string(/coverage/@lines-valid)", "22"},
           Query{"string(/coverage/@lines-covered)", "21"},
           Query{"string(/coverage/@branches-valid)", "4"},
           Query{"string(/coverage/@branches-covered)", "4"},
           Query{"string(//class/@filename)", "t.asm"},
           Query{"string(//class/lines/line[@number='23']/@hits)", "4"},
           Query{"string(//class/lines/line[@number='35']/@hits)", "0"},
           Query{"string(//class/lines/line[@number='27']/@condition-coverage)", "100% (2/2)"},
           Query{"string(//method/@name)", "DOUBLE"},
       }) {
    EXPECT_EQ(shell(folder, std::string("xmllint --xpath \"") + q.xpath + "\" t.xml", &status),
              std::string(q.value) + "\n")
        << q.xpath;
  }
}

// Each run adds its counts: two runs of t.vok count every line twice.
TEST_F(Coverage, TwoRunsMergedIntoOneRecordGiveTheSumsOfTheTwo) {
  copy_example(folder, "t");
  run_recorded(folder, "t.vok", "one.cov");
  run_recorded(folder, "t.vok", "two.cov");
  run_recorded(folder, "t.vok", "two.cov");
  ASSERT_EQ(run_vok(folder, {"--coverage", "one.cov", "--lcov", "one.info"}), 0);
  ASSERT_EQ(run_vok(folder, {"--coverage", "two.cov", "--lcov", "two.info"}), 0);
  const std::string record = folder.read("two.cov");
  EXPECT_NE(record.find("\nruns 2\n"), std::string::npos) << record;
  for (const char* kind : {"DA", "BRDA", "FNDA"}) {
    const auto once = tracefile_entries(folder.read("one.info"), "t.asm", kind);
    const auto twice = tracefile_entries(folder.read("two.info"), "t.asm", kind);
    ASSERT_EQ(once.size(), twice.size()) << kind;
    ASSERT_FALSE(once.empty()) << kind;
    for (const auto& [key, count] : once)
      EXPECT_EQ(std::stoull(twice.at(key)), 2 * std::stoull(count)) << kind << " " << key;
  }
}

// blink.vok lets the blinker run for half a second: N timer interrupts, N as the record
// has them. Each runs TIMER once and ADDOCR once (the start runs ADDOCR once more); MS's
// low byte wraps every 256, which is when bne NEXT falls through.
TEST_F(Coverage, TheBlinkerRunByItsBatchFileAndItsInterruptRoutinesProfile) {
  copy_example(folder, "blink");
  run_recorded(folder, "blink.vok", "blink.cov");
  std::string out;
  std::string err;
  ASSERT_EQ(run_vok(folder,
                    {"--coverage", "blink.cov", "--listing", "blink.rst", "--lcov", "blink.info",
                     "--profile"},
                    &out, &err),
            0)
      << err;
  const std::string tracefile = folder.read("blink.info");
  const auto entered = tracefile_entries(tracefile, "blink.asm", "FNDA");
  ASSERT_EQ(entered.count("TIMER"), 1u) << tracefile;
  const uint64_t n = std::stoull(entered.at("TIMER"));
  ASSERT_GT(n, 10u) << "half a second is 500 interrupts of 1 ms";
  const auto lines = tracefile_entries(tracefile, "blink.asm", "DA");
  auto hits = [&](const char* line) { return std::stoull(lines.at(line)); };
  EXPECT_EQ(hits("29"), 1u) << "START";
  EXPECT_EQ(hits("39"), 1u) << "cli";
  EXPECT_EQ(entered.at("ADDOCR"), std::to_string(hits("46"))) << "ADDOCR's calls";
  // The board is stopped where it happens to be: nearly always asleep in WAIT, seldom
  // inside TIMER, whose lines after that point then ran one time fewer.
  const uint64_t returned = hits("67");  // rti
  EXPECT_TRUE(returned == n || returned + 1 == n) << returned << " of " << n;
  for (const char* line : {"58", "59", "60", "61", "62", "64", "65", "66", "67"})
    EXPECT_TRUE(hits(line) == n || hits(line) == returned) << line;
  EXPECT_EQ(hits("41"), returned + 1) << "wait: once, then after each RTI";
  EXPECT_EQ(hits("42"), returned) << "bra LOOP after each RTI";
  const uint64_t wraps = hits("63");  // inc *MS
  EXPECT_EQ(wraps, hits("62") / 256) << "MS+1 wraps every 256 interrupts";
  expect_hits(tracefile_entries(tracefile, "blink.asm", "BRDA"),
              {{"62,0,0", std::to_string(hits("62") - wraps).c_str(), "bne NEXT taken"},
               {"62,0,1", std::to_string(wraps).c_str(), "falls through as MS+1 wraps"}});

  // TIMER from its entry to its RTI, in the data sheet's cycles: the entry 10, lda 3,
  // eor 2, sta 4, inc 5, bne 3, lda 3, ldx 3, bsr 6, ADDOCR's sta 4, txa 2, add 2, tax 2,
  // lda 3, adc 2, sta 4, lda 3, stx 4, rts 6, and rti 9: 80, and 5 more for inc *MS.
  const uint64_t per_run =
      10 + 3 + 2 + 4 + 5 + 3 + 3 + 3 + 6 + (4 + 2 + 2 + 2 + 3 + 2 + 4 + 3 + 4 + 6) + 9;
  ASSERT_EQ(per_run, 80u);
  const uint64_t all = per_run * returned + 5 * wraps;
  const uint64_t longest = wraps > 0 ? per_run + 5 : per_run;
  char row[256];
  std::snprintf(row, sizeof row, "%-7s %-20s %10llu %14llu %16llu %14.1f\n", "$1FF8", "TIMER",
                static_cast<unsigned long long>(n), static_cast<unsigned long long>(all / n),
                static_cast<unsigned long long>(longest), longest / 2.0);
  EXPECT_NE(out.find(row), std::string::npos) << row << out;
  // TIMER's own cycles: its entries and its own lines, ADDOCR's left out; with what it
  // calls, the runs from entry to RTI.
  uint64_t own = 10 * n;
  for (const auto& [line, cycles] : std::map<const char*, uint64_t>{{"58", 3},
                                                                    {"59", 2},
                                                                    {"60", 4},
                                                                    {"61", 5},
                                                                    {"62", 3},
                                                                    {"63", 5},
                                                                    {"64", 3},
                                                                    {"65", 3},
                                                                    {"66", 6},
                                                                    {"67", 9}})
    own += hits(line) * cycles;
  std::snprintf(row, sizeof row, "%-20s %-7s %12llu %14llu %14llu ", "TIMER", "$0129",
                static_cast<unsigned long long>(n), static_cast<unsigned long long>(own),
                static_cast<unsigned long long>(all));
  EXPECT_NE(out.find(row), std::string::npos) << row << out;
}

// A program of an include file, a routine that is never called and a branch that is
// always taken, assembled and linked by the real sdas6808 and sdld6808.
TEST_F(Coverage, IncludeFilesRoutinesNeverCalledAndBranchesTakenOneWay) {
  folder.write("cover.asm",
               "        .area   CODE (ABS)\n"
               "        .org    0x0200\n"
               "        .include \"twice.inc\"\n"
               "MAIN:   lda     #3\n"
               "        bsr     TWICE\n"
               "        tsta\n"
               "        bne     DONE\n"
               "        bsr     NEVER\n"
               "DONE:   swi\n"
               "NEVER:  clra\n"
               "        rts\n"
               "        .org    0x2000\n"
               "TABLE:  .dw     DONE            ; data above the vectors: no routine\n");
  folder.write("twice.inc",
               "; twice.inc - A = 2 * A\n"
               "TWICE:  asla\n"
               "        rts\n");
  ASSERT_EQ(
      run_in(folder.path(), "sdas6808 -c -los cover.asm && sdld6808 -n -u -s cover.s19 cover.rel"),
      "");
  folder.write("cover.vok", "!download cover.s19\n!expect-not LOAD ERROR\ng 202\n!expect SWI\n");
  folder.write("vok.prf", example_file("vok.prf"));
  run_recorded(folder, "cover.vok", "cover.cov");
  std::string out;
  std::string err;
  ASSERT_EQ(run_vok(folder, {"--coverage", "cover.cov", "--listing", "cover.rst", "--lcov", "-"},
                    &out, &err),
            0)
      << err;
  expect_hits(tracefile_entries(out, "twice.inc", "DA"), {{"2", "1", "asla"}, {"3", "1", "rts"}});
  expect_hits(tracefile_entries(out, "twice.inc", "FNDA"), {{"TWICE", "1", "called once"}});
  expect_hits(tracefile_entries(out, "cover.asm", "DA"),
              {{"4", "1", "MAIN"}, {"8", "0", "bsr NEVER"}, {"10", "0", "NEVER"}});
  expect_hits(tracefile_entries(out, "cover.asm", "FNDA"), {{"NEVER", "0", "never called"}});
  expect_hits(tracefile_entries(out, "cover.asm", "BRDA"),
              {{"7,0,0", "1", "bne DONE taken"}, {"7,0,1", "0", "never falls through"}});
  folder.write("cover.info", out);
  int status = -1;
  const std::string summary =
      shell(folder, "lcov --summary cover.info --rc lcov_branch_coverage=1", &status);
  EXPECT_EQ(status, 0) << summary;
  EXPECT_NE(summary.find("functions..: 50.0% (1 of 2 functions)"), std::string::npos) << summary;
  EXPECT_NE(summary.find("branches...: 50.0% (1 of 2 branches)"), std::string::npos) << summary;
  const std::string html =
      shell(folder, "genhtml --branch-coverage -q -o html cover.info", &status);
  EXPECT_EQ(status, 0) << html;
}

// The relocatable program of two areas, an include file and a macro, linked by
// sdld6808: its .rst is found beside the symbol file that vok.prf names, and the lines
// of the include file and the macro's expansion count. MAIN (after INIT, which the
// include file puts first) loops for ever: stopped by rd.
TEST_F(Coverage, ALinkedProgramOfAreasAnIncludeFileAndAMacro) {
  ASSERT_EQ(assemble_multi_program(folder.path()), "");
  folder.write(
      "main.vok",
      "!download main.s19\n!expect-not LOAD ERROR\ng 203\n!wait 100\nrd\n!expect ABORTED\n");
  folder.write("vok.prf", "Data File for VOK - Zavex, Inc.\nload,main.s19\nsymbols,main.sym,A\n");
  run_recorded(folder, "main.vok", "main.cov");
  std::string out;
  std::string err;
  ASSERT_EQ(run_vok(folder, {"--coverage", "main.cov"}, &out, &err), 0) << err;
  const auto entered = tracefile_entries(out, "defs.inc", "FNDA");
  ASSERT_EQ(entered.count("INIT"), 1u) << out;
  const auto help = tracefile_entries(out, "main.asm", "FNDA");
  ASSERT_EQ(help.count("HELP"), 1u) << out;
  const uint64_t init_calls = std::stoull(entered.at("INIT"));
  const uint64_t help_calls = std::stoull(help.at("HELP"));
  EXPECT_GT(init_calls, 0u);
  EXPECT_TRUE(help_calls == init_calls || help_calls + 1 == init_calls)
      << init_calls << " " << help_calls;
  // The board is stopped wherever it is: a call may not have reached its routine yet.
  const auto included = tracefile_entries(out, "defs.inc", "DA");
  const uint64_t init_runs = std::stoull(included.at("7"));
  EXPECT_TRUE(init_runs == init_calls || init_runs + 1 == init_calls) << "INIT: clr PORTA";
  const auto lines = tracefile_entries(out, "main.asm", "DA");
  const uint64_t help_runs = std::stoull(lines.at("12"));
  EXPECT_TRUE(help_runs == help_calls || help_runs + 1 == help_calls)
      << "HELP: SETB 3, the macro's lines";
  EXPECT_EQ(lines.count("9"), 0u) << "TABLE's data is no code";
}

// What vok --coverage refuses, and the one line for code that no listing holds.
TEST_F(Coverage, FaultsEndWithTheirStatusAndAMessage) {
  copy_example(folder, "t");
  folder.write("t.cov",
               "evmsim-coverage 1\nimage 0000000000000001\nclock 2000000\nruns 1\n"
               "i 0100 1 2\ni 0200 5 10\ni 0201 5 15\n");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* said;
  };
  for (const Case& c : {
           Case{{"--coverage"}, 2, "--coverage needs the record"},
           Case{{"--coverage", "t.cov", "--lcov"}, 2, "option '--lcov' needs a value"},
           Case{{"--coverage", "t.cov", "--frobnicate"}, 2, "unknown option '--frobnicate'"},
           Case{{"--coverage", "t.mot"}, 1, "not a coverage record of evmsim"},
           Case{{"--coverage", "none.cov"}, 1, "the coverage record none.cov"},
           Case{{"--coverage", "t.cov", "--listing", "none.rst"}, 1, "Listing (none.rst)"},
           Case{{"--coverage", "t.cov", "--lcov", "t.info"},
                0,
                "code that no listing holds ran: 2 instructions, 10 runs, the first at $0200."},
           Case{{"--coverage", "t.cov", "--lcov", "t.info"},
                0,
                "the coverage record t.cov is not that of t.mot (its image differs)"},
       }) {
    std::string err;
    EXPECT_EQ(run_vok(folder, c.arguments, nullptr, &err), c.status) << c.arguments.back();
    EXPECT_NE(err.find(c.said), std::string::npos) << c.arguments.back() << ": " << err;
  }
}

}  // namespace
