// CNTL_T on the real program: what the EVM receives and what the user sees.
#include <sys/stat.h>

#include <string>

#include "gtest/gtest.h"
#include "support/e2e_harness.h"
#include "support/temp_folder.h"

namespace {

const std::string kPrologue = "nobr\r\nload t\r\n";

// A session in a folder holding t.mot (and an empty t.sym, so no symbol screen), in
// symbolic mode with the EVM's opening bytes taken.
struct DownloadSession {
  explicit DownloadSession(const std::string& file, const std::string& settings = "") {
    folder.write("t.sym", "");
    folder.write("t.mot", file);
    if (!settings.empty()) folder.write("vok.prf", settings);
    VokOptions options;
    options.working_directory = folder.path();
    vok = std::make_unique<VokSession>(options);
    vok->wait_for_text("`native' mode");
    vok->settle(100);
    vok->clear_evm_received();
  }
  // CNTL_T; returns what the EVM received up to the loop's CR LF after the download.
  std::string download() {
    vok->type("\x14");
    vok->wait_until([&] {
      const std::string& got = vok->evm_received();
      return got.size() >= kPrologue.size() + 2 && got.compare(got.size() - 2, 2, "\r\n") == 0 &&
             got.find("load t\r\n") != std::string::npos;
    });
    vok->settle(150);
    return vok->evm_received();
  }
  TempFolder folder;
  std::unique_ptr<VokSession> vok;
};

TEST(DownloadOnScreen, TheEvmReceivesTheFileAsTerminalInput) {
  struct Case {
    std::string file;
    std::string received;
    const char* why;
  };
  const Case cases[] = {
      {"", kPrologue + "\r\n", "an empty file: the two commands, then the loop's CR LF"},
      {"S1A\nS9B\n", kPrologue + "S1A\r\nS9B\r\n\r\n", "LF-only lines go as CR LF"},
      {"S1A\r\nS9B\r\n", kPrologue + "S1A\r\nS9B\r\n\r\n", "CR LF lines send the same bytes"},
      {"S1A\n\x1aS9B\n", kPrologue + "S1A\r\n\r\n", "nothing after a Ctrl-Z"},
  };
  for (const Case& c : cases) {
    DownloadSession s(c.file);
    EXPECT_EQ(s.download(), c.received) << c.why;
  }
}

TEST(DownloadOnScreen, TheEvmsEchoIsShownAndAByteAfterYStopsTheSending) {
  std::string file;
  for (int i = 0; i < 3000; ++i) file += "S1130200000102030405060708090A0B0C0D0E0FD8\n";
  DownloadSession s(file);
  bool answered = false;
  s.vok->evm_responder = [&](VokSession& v, unsigned char) {
    // The monitor takes a few records, then rejects one: "...RETRY" and a line end.
    if (!answered && v.evm_received().size() > kPrologue.size() + 2000) {
      answered = true;
      v.evm_send("LOAD ERROR - RETRY\r\n");
    }
  };
  s.vok->type("\x14");
  ASSERT_TRUE(s.vok->wait_for_text("Last character sent = (", 10000)) << s.vok->screen_text();
  s.vok->settle(200);
  EXPECT_LT(s.vok->evm_received().size(), kPrologue.size() + file.size() + 3000)
      << "the sending stopped";
  EXPECT_TRUE(s.vok->running());
}

TEST(DownloadOnScreen, CtrlCStopsTheSending) {
  std::string file;
  for (int i = 0; i < 20000; ++i) file += "S1130200000102030405060708090A0B0C0D0E0FD8\n";
  DownloadSession s(file);
  bool broke = false;
  s.vok->evm_responder = [&](VokSession& v, unsigned char) {
    if (!broke && v.evm_received().size() > kPrologue.size() + 1000) {
      broke = true;
      v.type("\x03");
    }
  };
  s.vok->type("\x14");
  ASSERT_TRUE(s.vok->wait_until([&] { return broke; }, 10000));
  s.vok->settle(300);
  EXPECT_LT(s.vok->evm_received().size(), kPrologue.size() + file.size())
      << "the sending stopped before the end of the file";
  s.vok->clear_evm_received();
  s.vok->type("\r");
  EXPECT_TRUE(s.vok->wait_for_evm("\r\n")) << "the program goes on: Enter sends CR LF";
}

TEST(DownloadOnScreen, NamesThatCannotBeSentShowTheirScreen) {
  struct Case {
    std::string settings;
    bool folder;
    int row, column;
    std::string text;
  };
  const std::string header = "Data File for VOK - Zavex, Inc.\r\n";
  const Case cases[] = {
      {header + "load,\r\n", false, 6, 4, "Load File Name not specified."},
      {header + "load, t.mot\r\n", false, 6, 4, "Load File Name not specified."},
      {header + "load,missing.mot\r\n", false, 10, 10, "Can't open file (missing.mot)."},
      {header + "load,adir\r\n", true, 10, 10, "Can't open file (adir)."},
  };
  for (const Case& c : cases) {
    DownloadSession s("S1\n", c.settings);
    if (c.folder) mkdir(s.folder.file("adir").c_str(), 0755);
    s.vok->type("\x14");
    ASSERT_TRUE(s.vok->wait_for_text("Strike any key when ready")) << c.text;
    EXPECT_EQ(s.vok->screen_at(c.row, c.column, static_cast<int>(c.text.size())), c.text);
    s.vok->settle(100);
    EXPECT_EQ(s.vok->evm_received(), "") << "nothing is sent before the key";
    s.vok->type(" ");
    ASSERT_TRUE(s.vok->wait_for_evm("\r\n"));
    EXPECT_EQ(s.vok->evm_received(), "\r\n") << c.text;
  }
}

}  // namespace
