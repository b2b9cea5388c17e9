#include "batch/batch_report.h"

#include <string>

#include "gtest/gtest.h"

namespace {

// What the board and the file may hold reaches the report as text XML can carry.
TEST(BatchReport, TextIsEscapedForXml) {
  struct Case {
    std::string text;
    std::string written;
    const char* why;
  };
  const Case cases[] = {
      {"a < b & c > d", "a &lt; b &amp; c &gt; d", "the markup characters"},
      {"say \"hi\" 'there'", "say &quot;hi&quot; &apos;there&apos;", "both quotes, for attributes"},
      {"bell\x07 escape\x1b[0m", "bell\\x07 escape\\x1B[0m", "control characters XML cannot hold"},
      {"\xC3\xA9\xFF", "\\xC3\\xA9\\xFF", "bytes that need not be UTF-8"},
      {"line\nnext\ttab", "line\nnext\ttab", "line ends and tabs stay"},
  };
  for (const Case& c : cases) {
    BatchSuite suite{"s.vok", 0, {}};
    BatchCase failed;
    failed.name = "n";
    failed.failed = true;
    failed.message = c.text;
    suite.cases.push_back(failed);
    const std::string xml = junit_report({suite});
    EXPECT_NE(xml.find("<failure message=\"" + c.written + "\""), std::string::npos)
        << c.why << "\n"
        << xml;
  }
}

TEST(BatchReport, SuitesCountTheirCasesAndFailures) {
  BatchSuite first{"a.vok", 1.5, {}};
  BatchCase held;
  held.name = "a.vok:2: !expect PC=0100";
  held.line = 2;
  held.seconds = 0.25;
  BatchCase failed = held;
  failed.name = "a.vok:4: !expect 12.0";
  failed.line = 4;
  failed.failed = true;
  failed.message = "expected \"12.0\"";
  failed.output = "    = 13.0\n";
  first.cases = {held, failed};
  BatchSuite second{"b.vok", 0.5, {held}};
  const std::string xml = junit_report({first, second});
  for (const char* wanted : {
           "<testsuites name=\"vok\" tests=\"3\" failures=\"1\" errors=\"0\" time=\"2.000\">",
           "<testsuite name=\"a.vok\" tests=\"2\" failures=\"1\" errors=\"0\" skipped=\"0\" "
           "time=\"1.500\">",
           "<testcase classname=\"a.vok\" name=\"a.vok:2: !expect PC=0100\" file=\"a.vok\" "
           "line=\"2\" time=\"0.250\"/>",
           "<failure message=\"expected &quot;12.0&quot;\" type=\"failure\">expected "
           "&quot;12.0&quot;\n    = 13.0\n</failure>",
           "<testsuite name=\"b.vok\" tests=\"1\" failures=\"0\"",
       }) {
    EXPECT_NE(xml.find(wanted), std::string::npos) << wanted << "\n" << xml;
  }
}

}  // namespace
