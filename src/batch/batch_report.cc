#include "batch/batch_report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file_target.h"
#include "platform/replacing_file.h"

namespace {

// Text as XML character data or an attribute's value: the five special characters as
// entities; bytes XML 1.0 cannot hold (control characters, bytes that are not ASCII, for
// the board's output need not be UTF-8) as \xHH.
std::string escaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        if ((c < 0x20 && c != '\n' && c != '\t') || c >= 0x7F) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", c);
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

std::string seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds < 0 ? 0.0 : seconds);
  return text;
}

size_t failures_of(const BatchSuite& suite) {
  size_t count = 0;
  for (const BatchCase& c : suite.cases) count += c.failed ? 1 : 0;
  return count;
}

void add_case(std::string& xml, const BatchSuite& suite, const BatchCase& c) {
  xml += "    <testcase classname=\"" + escaped(suite.file) + "\" name=\"" + escaped(c.name) +
         "\" file=\"" + escaped(suite.file) + "\" line=\"" + std::to_string(c.line) +
         "\" time=\"" + seconds_text(c.seconds) + "\"";
  if (!c.failed) {
    xml += "/>\n";
    return;
  }
  xml += ">\n      <failure message=\"" + escaped(c.message) + "\" type=\"failure\">" +
         escaped(c.message + (c.output.empty() ? "" : "\n" + c.output)) + "</failure>\n";
  xml += "    </testcase>\n";
}

}  // namespace

std::string junit_report(const std::vector<BatchSuite>& suites) {
  size_t tests = 0;
  size_t failures = 0;
  double seconds = 0;
  for (const BatchSuite& suite : suites) {
    tests += suite.cases.size();
    failures += failures_of(suite);
    seconds += suite.seconds;
  }
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  xml += "<testsuites name=\"vok\" tests=\"" + std::to_string(tests) + "\" failures=\"" +
         std::to_string(failures) + "\" errors=\"0\" time=\"" + seconds_text(seconds) + "\">\n";
  for (const BatchSuite& suite : suites) {
    xml += "  <testsuite name=\"" + escaped(suite.file) + "\" tests=\"" +
           std::to_string(suite.cases.size()) + "\" failures=\"" +
           std::to_string(failures_of(suite)) + "\" errors=\"0\" skipped=\"0\" time=\"" +
           seconds_text(suite.seconds) + "\">\n";
    for (const BatchCase& c : suite.cases) add_case(xml, suite, c);
    xml += "  </testsuite>\n";
  }
  xml += "</testsuites>\n";
  return xml;
}

bool write_junit_report(const std::string& path, const std::vector<BatchSuite>& suites,
                        std::string* reason) {
  const std::string xml = junit_report(suites);
  ReplacingFile file;
  if (file.begin(path.c_str()) && file.write(xml.data(), xml.size()) && file.commit()) return true;
  *reason = file_error_text(file.error() ? file.error() : EIO);
  return false;
}
