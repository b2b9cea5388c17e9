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

// The line that says a word named no device, and which device COM1 then is.
std::string com1_line(const std::string& word, const std::string& device) {
  return "vok: '" + word + "' is no device here or in /dev, so COM1 (" + device +
         ") is used; name a device as /dev/ttyUSB0, ./evm or ttyUSB0\n";
}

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
      {{"x"}, {ProgramRequest::kRun, 1, "", "", com1_line("x", "/dev/ttyS0")},
       "not a number and no device: COM1, and a line says so"},
      {{"3"}, {ProgramRequest::kBadPort, 1, "", "\nCom Line must be 1 or 2.", ""}, "no COM3"},
      {{"-1"}, {ProgramRequest::kBadPort, 1, "", "\nCom Line must be 1 or 2.", ""},
       "a negative number is a PORT, not an option"},
      {{"/dev/ttyUSB0"}, {ProgramRequest::kRun, 1, "/dev/ttyUSB0", "", ""}, "a device path"},
      {{"./evm"}, {ProgramRequest::kRun, 1, "./evm", "", ""}, "a relative device path"},
      {{"tcp:lab:3001"}, {ProgramRequest::kRun, 1, "tcp:lab:3001", "", ""}, "a serial server"},
      {{"tcp:[::1]:65535"}, {ProgramRequest::kRun, 1, "tcp:[::1]:65535", "", ""},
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
      {{"2", "--help"}, {ProgramRequest::kShowHelp, 1, "", "", ""},
       "an option after the PORT; the port is not taken"},
      {{"--ver"}, {ProgramRequest::kShowVersion, 1, "", "", ""}, "a long option's unique start"},
      {{"-h", "--version"}, {ProgramRequest::kShowHelp, 1, "", "", ""}, "help comes first"},
      {{"--", "--help"}, {ProgramRequest::kRun, 1, "", "", com1_line("--help", "/dev/ttyS0")},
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
      {"plain", "", ProgramRequest::kRun, 1, "", com1_line("plain", "/dev/ttyS0"),
       "a regular file is no device"},
      {"ttyZZ9", "/dev/ttyUSB7", ProgramRequest::kRun, 1, "/dev/ttyUSB7",
       com1_line("ttyZZ9", "VOK_COM1's /dev/ttyUSB7"), "COM1 named by the environment"},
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

// With --batch the arguments before the last are more files, the last the PORT.
TEST(ProgramOptions, BatchFilesJunitAndThePort) {
  ScopedEnvironment no_com1("VOK_COM1", "");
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
      {{"--batch", "a.vok", "b.vok", "c.vok", "./evm"}, ProgramRequest::kRun,
       {"a.vok", "b.vok", "c.vok"}, "", "./evm", ""},
      {{"--batch", "a.vok", "--batch", "b.vok"}, ProgramRequest::kRun, {"a.vok", "b.vok"}, "",
       "", ""},
      {{"--junit", "r.xml", "--batch", "a.vok", "./evm"}, ProgramRequest::kRun, {"a.vok"},
       "r.xml", "./evm", ""},
      {{"--junit", "r.xml", "./evm"}, ProgramRequest::kBadArguments, {}, "", "",
       std::string("vok: option '--junit' goes with --batch\n") + kUsageLine},
      {{"a.vok", "./evm"}, ProgramRequest::kBadArguments, {}, "", "",
       std::string("vok: only one PORT may be given, and './evm' is a second\n") + kUsageLine},
  };
  for (const Case& c : cases) {
    ProgramOptions options;
    Parsed got = parse(c.arguments, &options);
    EXPECT_EQ(got.request, c.request) << c.arguments.size();
    EXPECT_EQ(got.err, c.err);
    if (c.request != ProgramRequest::kRun) continue;
    EXPECT_EQ(options.batch_files, c.files);
    EXPECT_EQ(options.junit_file, c.junit);
    EXPECT_EQ(got.device, c.device);
  }
}

TEST(ProgramOptions, TheUsageListsEveryOptionOfTheTable) {
  FakeSeams fakes;
  print_usage();
  const std::string& text = fakes.console.out();
  EXPECT_EQ(text.rfind(kUsageLine, 0), 0u) << text;
  EXPECT_NE(text.find("\n  -h, --help        show this text and exit\n"), std::string::npos);
  EXPECT_NE(text.find("\n      --version     show the version and exit\n"), std::string::npos);
  EXPECT_NE(text.find("\nExit status of --batch:\n  0  every expectation held\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n  3  the board could not be reached or was lost"), std::string::npos);
}

}  // namespace
