#include "terminal/options/program_options.h"

#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/serial_device.h"
#include "support/fake_seams.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"
#include "terminal/link/program_state.h"

namespace {

constexpr char kUsageLine[] = "Usage: vok [OPTIONS] [PORT]\n";

struct Parsed {
  ProgramRequest request;
  int port;
  std::string device;  // COM1's device when the command line gave one, else ""
  std::string out;
  std::string err;
};

// options, when given, gets the options read (before the fakes reset them).
Parsed parse(std::vector<std::string> arguments, ProgramOptions* options = nullptr) {
  FakeSeams fakes;
  arguments.insert(arguments.begin(), "vok");
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // The line about a word that names no device goes to standard error itself.
  testing::internal::CaptureStderr();
  ProgramRequest request = read_program_options(static_cast<int>(arguments.size()), argv.data());
  std::string standard_error = testing::internal::GetCapturedStderr();
  std::string device = serial_port_name(1);
  if (device == default_serial_port_name(1)) device.clear();
  if (options) *options = program_options();
  return {request, comm_port_number, device, fakes.console.out(),
          fakes.console.err() + standard_error};
}

TEST(ProgramOptions, TheCommandLineIsReadAsOptionsAndOnePort) {
  ScopedEnvironment no_com1("VOK_COM1", "");  // empty: COM1 keeps its usual device
  const std::string bad_tcp = " is not tcp:HOST:PORT with a PORT of 1 to 65535\n";
  struct Case {
    std::vector<std::string> arguments;
    Parsed expected;
    const char* why;
  };
  const Case cases[] = {
      {{}, {ProgramRequest::kRun, 1, "", "", ""}, "no PORT: COM1"},
      {{"2"}, {ProgramRequest::kRun, 2, "", "", ""}, "COM2"},
      {{"2x"}, {ProgramRequest::kRun, 2, "", "", ""}, "\"%d\" stops at the first non-digit"},
      {{"+2"}, {ProgramRequest::kRun, 2, "", "", ""}, "\"%d\" takes a sign"},
      {{"x"},
       {ProgramRequest::kRun, 1, "x", "", ""},
       "not a number and no device: the word stays the device, whose opening fails"},
      {{"3"}, {ProgramRequest::kBadPort, 1, "", "\nCom Line must be 1 or 2.", ""}, "no COM3"},
      {{"-1"},
       {ProgramRequest::kBadPort, 1, "", "\nCom Line must be 1 or 2.", ""},
       "a negative number is a PORT, not an option"},
      {{"/dev/ttyUSB0"}, {ProgramRequest::kRun, 1, "/dev/ttyUSB0", "", ""}, "a device path"},
      {{"./evm"}, {ProgramRequest::kRun, 1, "./evm", "", ""}, "a relative device path"},
      {{"tcp:lab:3001"}, {ProgramRequest::kRun, 1, "tcp:lab:3001", "", ""}, "a serial server"},
      {{"tcp:[::1]:65535"},
       {ProgramRequest::kRun, 1, "tcp:[::1]:65535", "", ""},
       "the highest port, IPv6"},
      {{"tcp:lab:65536"},
       {ProgramRequest::kBadArguments, 1, "", "", "vok: 'tcp:lab:65536'" + bad_tcp + kUsageLine},
       "past the highest port"},
      {{"tcp:lab:telnet"},
       {ProgramRequest::kBadArguments, 1, "", "", "vok: 'tcp:lab:telnet'" + bad_tcp + kUsageLine},
       "a port is a number"},
      {{"tcp::3001"},
       {ProgramRequest::kBadArguments, 1, "", "", "vok: 'tcp::3001'" + bad_tcp + kUsageLine},
       "no host"},
      {{"2", "--help"},
       {ProgramRequest::kShowHelp, 1, "", "", ""},
       "an option after the PORT; the port is not taken"},
      {{"--ver"}, {ProgramRequest::kShowVersion, 1, "", "", ""}, "a long option's unique start"},
      {{"-h", "--version"}, {ProgramRequest::kShowHelp, 1, "", "", ""}, "help comes first"},
      {{"--", "--help"},
       {ProgramRequest::kRun, 1, "--help", "", ""},
       "after -- a PORT, not a number"},
      {{"--bogus", "--help"},
       {ProgramRequest::kBadArguments, 1, "", "",
        std::string("vok: unknown option '--bogus'\n") + kUsageLine},
       "a fault wins over help"},
      {{"-hz"},
       {ProgramRequest::kBadArguments, 1, "", "",
        std::string("vok: unknown option '-z'\n") + kUsageLine},
       "an unknown letter among short options"},
      {{"1", "/dev/ttyUSB0", "2"},
       {ProgramRequest::kBadArguments, 1, "", "",
        std::string("vok: only one PORT may be given, and '/dev/ttyUSB0' is a second\n") +
            kUsageLine},
       "the second PORT is named"},
      {{"3", "3"},
       {ProgramRequest::kBadArguments, 1, "", "",
        std::string("vok: only one PORT may be given, and '3' is a second\n") + kUsageLine},
       "two PORTs before the COM rules"},
  };
  for (const Case& c : cases) {
    Parsed got = parse(c.arguments);
    EXPECT_EQ(got.request, c.expected.request) << c.why;
    EXPECT_EQ(got.port, c.expected.port) << c.why;
    EXPECT_EQ(got.device, c.expected.device) << c.why;
    EXPECT_EQ(got.out, c.expected.out) << c.why;
    EXPECT_EQ(got.err, c.expected.err) << c.why;
  }
}

TEST(ProgramOptions, AWordNamesACharacterDeviceInThisFolderElseInDev) {
  TempFolder folder(TempFolder::kWorkInIt);
  ASSERT_TRUE(folder.ready());
  std::filesystem::create_symlink("/dev/null", "evm");
  std::filesystem::create_symlink("/dev/zero", "null");
  std::filesystem::create_symlink("/dev/null", "2x");
  folder.write("plain", "not a device\n");
  struct Case {
    const char* word;
    const char* com1;  // VOK_COM1, "" for none
    ProgramRequest request;
    int port;
    std::string device;
    std::string err;
    const char* why;
  } cases[] = {
      {"evm", "", ProgramRequest::kRun, 1, "./evm", "", "a link in this folder to a device"},
      {"null", "", ProgramRequest::kRun, 1, "./null", "", "this folder before /dev"},
      {"tty", "", ProgramRequest::kRun, 1, "/dev/tty", "", "a device in /dev"},
      {"2x", "", ProgramRequest::kRun, 2, "", "", "a word that starts with a digit is a COM port"},
      {"3", "", ProgramRequest::kBadPort, 1, "", "", "and 3 is refused as ever"},
      {"plain", "", ProgramRequest::kRun, 1, "plain", "",
       "a regular file is no device: the word stays, and its opening fails"},
      {"ttyZZ9", "/dev/ttyUSB7", ProgramRequest::kRun, 1, "ttyZZ9", "",
       "not COM1's device from the environment either"},
  };
  for (const Case& c : cases) {
    ScopedEnvironment com1("VOK_COM1", c.com1);
    Parsed got = parse({c.word});
    EXPECT_EQ(got.request, c.request) << c.why;
    EXPECT_EQ(got.port, c.port) << c.why;
    EXPECT_EQ(got.device, c.device) << c.why;
    EXPECT_EQ(got.err, c.err) << c.why;
  }
}

// With --batch every argument that names a regular file is a batch file, and the last
// is the PORT only when it is none; a PORT or a --junit file that cannot serve is a fault
// of the arguments.
TEST(ProgramOptions, BatchFilesJunitAndThePort) {
  TempFolder folder(TempFolder::kWorkInIt);
  ASSERT_TRUE(folder.ready());
  for (const char* name : {"a.vok", "b.vok", "c.vok", "2"}) folder.write(name, "rd\n");
  std::filesystem::create_symlink("/dev/null", "evm");
  std::filesystem::create_directory("reports");
  ScopedEnvironment com1("VOK_COM1", "./evm");
  const std::string usage = kUsageLine;
  struct Case {
    std::vector<std::string> arguments;
    ProgramRequest request;
    std::vector<std::string> files;
    std::string junit;
    std::string device;
    std::string err;
  };
  const Case cases[] = {
      {{"--batch", "a.vok", "./evm"}, ProgramRequest::kRun, {"a.vok"}, "", "./evm", ""},
      {{"--batch", "a.vok", "b.vok", "c.vok", "./evm"},
       ProgramRequest::kRun,
       {"a.vok", "b.vok", "c.vok"},
       "",
       "./evm",
       ""},
      {{"--batch", "a.vok", "b.vok"}, ProgramRequest::kRun, {"a.vok", "b.vok"}, "", "./evm", ""},
      {{"--batch", "a.vok", "-"}, ProgramRequest::kRun, {"a.vok", "-"}, "", "./evm", ""},
      {{"--batch", "a.vok", "evm"}, ProgramRequest::kRun, {"a.vok"}, "", "./evm", ""},
      {{"--batch", "a.vok", "tcp:lab:3001"},
       ProgramRequest::kRun,
       {"a.vok"},
       "",
       "tcp:lab:3001",
       ""},
      {{"--batch", "a.vok", "--batch", "b.vok"},
       ProgramRequest::kRun,
       {"a.vok", "b.vok"},
       "",
       "./evm",
       ""},
      {{"--batch", "a.vok", "1"}, ProgramRequest::kRun, {"a.vok"}, "", "./evm", ""},
      {{"--batch", "a.vok", "2"},
       ProgramRequest::kRun,
       {"a.vok", "2"},
       "",
       "./evm",
       ""},  // a regular file named 2 is a batch file
      {{"--junit", "r.xml", "--batch", "a.vok", "./evm"},
       ProgramRequest::kRun,
       {"a.vok"},
       "r.xml",
       "./evm",
       ""},
      {{"--junit", "reports/r.xml", "--batch", "a.vok"},
       ProgramRequest::kRun,
       {"a.vok"},
       "reports/r.xml",
       "./evm",
       ""},
      {{"--batch", "a.vok", "nosuchdev"},
       ProgramRequest::kBadArguments,
       {},
       "",
       "",
       "vok: 'nosuchdev' is no batch file (no such file) and no device (neither ./nosuchdev "
       "nor /dev/nosuchdev is one)\n" +
           usage},
      {{"--batch", "a.vok", "/dev/vok-no-such-port"},
       ProgramRequest::kBadArguments,
       {},
       "",
       "",
       "vok: '/dev/vok-no-such-port' is no batch file (no such file) and no device\n" + usage},
      {{"--batch", "a.vok", "reports"},
       ProgramRequest::kBadArguments,
       {},
       "",
       "",
       "vok: 'reports' is no batch file (not a regular file) and no device (neither ./reports "
       "nor /dev/reports is one)\n" +
           usage},
      {{"--batch", "a.vok", "bad.vok", "./evm"},
       ProgramRequest::kBadArguments,
       {},
       "",
       "",
       "vok: 'bad.vok' is no batch file: no such file\n" + usage},
      {{"--junit", "/nonexistent/r.xml", "--batch", "a.vok"},
       ProgramRequest::kBadArguments,
       {},
       "",
       "",
       "vok: the JUnit report '/nonexistent/r.xml' cannot be written: No such file or "
       "directory\n" +
           usage},
      {{"--junit", "reports", "--batch", "a.vok"},
       ProgramRequest::kBadArguments,
       {},
       "",
       "",
       "vok: the JUnit report 'reports' cannot be written: it is a folder\n" + usage},
      {{"--junit", "a.vok/r.xml", "--batch", "a.vok"},
       ProgramRequest::kBadArguments,
       {},
       "",
       "",
       "vok: the JUnit report 'a.vok/r.xml' cannot be written: Not a directory\n" + usage},
      {{"--junit", "r.xml", "./evm"},
       ProgramRequest::kBadArguments,
       {},
       "",
       "",
       "vok: option '--junit' goes with --batch\n" + usage},
      {{"a.vok", "./evm"},
       ProgramRequest::kBadArguments,
       {},
       "",
       "",
       "vok: only one PORT may be given, and './evm' is a second\n" + usage},
  };
  for (const Case& c : cases) {
    const std::string why = ::testing::PrintToString(c.arguments);
    ProgramOptions options;
    Parsed got = parse(c.arguments, &options);
    EXPECT_EQ(got.request, c.request) << why;
    EXPECT_EQ(got.err, c.err) << why;
    if (c.request != ProgramRequest::kRun) continue;
    EXPECT_EQ(options.batch_files, c.files) << why;
    EXPECT_EQ(options.junit_file, c.junit) << why;
    EXPECT_EQ(got.device, c.device) << why;
  }
}

TEST(ProgramOptions, TheUsageListsEveryOptionOfTheTable) {
  FakeSeams fakes;
  print_usage();
  const std::string& text = fakes.console.out();
  EXPECT_EQ(text.rfind(kUsageLine, 0), 0u) << text;
  EXPECT_NE(text.find("\n  -h, --help        show this text and exit\n"), std::string::npos);
  EXPECT_NE(text.find("\n      --version     show the version and exit\n"), std::string::npos);
  // The two exit-status tables, as the manuals have them.
  EXPECT_NE(text.find("\nExit status:\n  0  a normal end: CNTL_X,"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  9  tcp: unknown host or port\n\nExit status of --batch:\n  0  every "
                      "line held\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n  3  the board could not be reached or was lost"), std::string::npos);
}

}  // namespace
