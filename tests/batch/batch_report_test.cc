/*
 * Checks the JUnit XML that junit_report builds from suites of cases. Each test fills its suites
 * by hand, renders them to one string and searches it for fragments, so what stands between the
 * fragments is left open. The same message appears twice in a failure, as an attribute and in the
 * element's body, and the two follow different rules for line ends.
 */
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
  // Some literals are split because a hex escape takes in each hex digit that follows: in one
  // piece, the f after \xBC would become part of the number. Each byte that fits no valid sequence
  // gives its own U+FFFD (EF BF BD), so the surrogate ED A0 80 gives three, while U+FFFE, well
  // formed but not allowed in XML, gives one.
  const Case cases[] = {
      {"a < b & c > d", "a &lt; b &amp; c &gt; d", "the markup characters"},
      {"say \"hi\" 'there'", "say &quot;hi&quot; &apos;there&apos;", "both quotes, for attributes"},
      {"bell\x07 escape\x1b[0m\x7f\xC2\x9B", "bell escape[0m",
       "control characters (C0, DEL, C1) are left out"},
      {"pr\xC3\xBC"
       "fung \xE2\x82\xAC \xF0\x9F\x98\x80",
       "pr\xC3\xBC"
       "fung \xE2\x82\xAC \xF0\x9F\x98\x80",
       "UTF-8 of two, three and four bytes stays as it is"},
      {"a\xFF"
       "b\xC3",
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD",
       "a byte that is not UTF-8, one cut short"},
      {"\xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80 \xEF\xBF\xBE",
       "\xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD "
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD",
       "an overlong form, a surrogate, past U+10FFFF, U+FFFE"},
      {"line\nnext\ttab\r", "line&#10;next&#9;tab&#13;", "an attribute keeps line ends and tabs"},
  };
  for (const Case& c : cases) {
    BatchSuite suite{"s.vok", 0, {}};
    BatchCase failed;
    failed.name = "n";
    failed.failed = true;
    failed.message = c.text;
    suite.cases.push_back(failed);
    const std::string xml = junit_report({suite});
    // The closing quote is part of the searched text, so a message with anything left over at its
    // end does not match.
    EXPECT_NE(xml.find("<failure message=\"" + c.written + "\""), std::string::npos)
        << c.why << "\n"
        << xml;
  }
}

TEST(BatchReport, NamesAreUtf8InEveryAttributeAndTheFailureTextKeepsItsLines) {
  BatchSuite suite{
      "pr\xC3\xBC"
      "fung.vok",
      0,
      {}};
  BatchCase failed;
  failed.name =
      "pr\xC3\xBC"
      "fung.vok:3: !expect gr\xC3\xB6\xC3\x9F"
      "e";
  failed.line = 3;
  failed.failed = true;
  failed.message = "expected";
  // In the body the line ends stay as they are, where an attribute would carry &#10;. Only the ESC
  // is dropped from the sequence, so its [K remains as text.
  failed.output = "    one\n    two\x1b[K\n";
  suite.cases.push_back(failed);
  const std::string xml = junit_report({suite});
  for (const char* wanted : {
           "<testsuite name=\"pr\xC3\xBC"
           "fung.vok\"",
           "<testcase classname=\"pr\xC3\xBC"
           "fung.vok\" name=\"pr\xC3\xBC"
           "fung.vok:3: !expect "
           "gr\xC3\xB6\xC3\x9F"
           "e\" file=\"pr\xC3\xBC"
           "fung.vok\"",
           ">expected\n    one\n    two[K\n</failure>",
       }) {
    EXPECT_NE(xml.find(wanted), std::string::npos) << wanted << "\n" << xml;
  }
}

TEST(BatchReport, SuitesCountTheirCasesAndFailures) {
  BatchSuite first{"a.vok", 1.5, {}};
  BatchCase held;
  held.name = "a.vok:2: !expect PC=0100";
  held.line = 2;
  held.seconds = 0.25;
  // The copy takes over the 0.25 seconds too. The suite's time is still its own 1.5 and not the
  // 0.5 its cases add up to.
  BatchCase failed = held;
  failed.name = "a.vok:4: !expect 12.0";
  failed.line = 4;
  failed.failed = true;
  failed.message = "expected \"12.0\"";
  failed.output = "    = 13.0\n";
  first.cases = {held, failed};
  BatchSuite second{"b.vok", 0.5, {held}};
  const std::string xml = junit_report({first, second});
  // The totals come from both suites: 2 + 1 cases, 1 + 0 failures and 1.5 + 0.5 seconds.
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
