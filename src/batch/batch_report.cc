#include "batch/batch_report.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/file_target.h"
#include "platform/replacing_file.h"

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD, for bytes that are not UTF-8

// The length of the UTF-8 character at text[at] and its code point, or 0 when the bytes
// there are no well-formed UTF-8 (an overlong form, a surrogate, past U+10FFFF, cut short).
size_t utf8_character(const std::string& text, size_t at, uint32_t* code) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(at);
  if (first < 0x80) {
    *code = first;
    return 1;
  }
  size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 0;
  if (length == 0 || first > 0xF4 || at + length > text.size()) return 0;
  uint32_t value = first & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    value = value << 6 | (byte(at + i) & 0x3F);
  }
  constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    return 0;
  *code = value;
  return length;
}

// A control character other than tab, LF and CR: XML 1.0 cannot hold the C0 ones, and
// none of them means anything in a report.
bool is_dropped_control(uint32_t code) {
  if (code == '\t' || code == '\n' || code == '\r') return false;
  return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

// Text as XML character data (or an attribute's value, in_attribute): UTF-8 as it is,
// the five special characters as entities, bytes that are not UTF-8 (the board's output
// need not be) as U+FFFD, the controls XML cannot hold left out. In an attribute tab, LF
// and CR are written as references, so that a reader keeps them.
std::string escaped(const std::string& text, bool in_attribute = true) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    uint32_t code = 0;
    const size_t length = utf8_character(text, at, &code);
    if (length == 0) {
      out += kReplacement;
      ++at;
      continue;
    }
    at += length;
    switch (code) {
      case '&':
        out += "&amp;";
        continue;
      case '<':
        out += "&lt;";
        continue;
      case '>':
        out += "&gt;";
        continue;
      case '"':
        out += "&quot;";
        continue;
      case '\'':
        out += "&apos;";
        continue;
      case '\r':
        out += "&#13;";
        continue;
      case '\t':
      case '\n':
        if (in_attribute) {
          out += code == '\t' ? "&#9;" : "&#10;";
          continue;
        }
        break;
      case 0xFFFE:
      case 0xFFFF:
        out += kReplacement;  // no characters of XML
        continue;
      default:
        if (is_dropped_control(code)) continue;
    }
    out.append(text, at - length, length);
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
         "\" file=\"" + escaped(suite.file) + "\" line=\"" + std::to_string(c.line) + "\" time=\"" +
         seconds_text(c.seconds) + "\"";
  if (!c.failed) {
    xml += "/>\n";
    return;
  }
  xml += ">\n      <failure message=\"" + escaped(c.message) + "\" type=\"failure\">" +
         escaped(c.message + (c.output.empty() ? "" : "\n" + c.output), false) + "</failure>\n";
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
