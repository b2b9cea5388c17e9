#include "coverage/cobertura_report.h"

#include <cstdio>

namespace {

std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string rate(size_t part, size_t whole) {
  char text[16];
  std::snprintf(text, sizeof text, "%.4f", whole == 0 ? 1.0 : static_cast<double>(part) / whole);
  return text;
}

struct Tally {
  size_t lines = 0;
  size_t lines_hit = 0;
  size_t branches = 0;
  size_t branches_hit = 0;

  void add(const CoveredLine& line) {
    ++lines;
    if (line.hits > 0) ++lines_hit;
    for (const CoveredBranch& branch : line.branches) {
      branches += 2;
      branches_hit += (branch.taken > 0 ? 1 : 0) + (branch.not_taken > 0 ? 1 : 0);
    }
  }
  void add(const Tally& other) {
    lines += other.lines;
    lines_hit += other.lines_hit;
    branches += other.branches;
    branches_hit += other.branches_hit;
  }
  std::string rates() const {
    return "line-rate=\"" + rate(lines_hit, lines) + "\" branch-rate=\"" +
           rate(branches_hit, branches) + "\"";
  }
};

std::string line_element(uint32_t number, const CoveredLine& line) {
  std::string out = "<line number=\"" + std::to_string(number) + "\" hits=\"" +
                    std::to_string(line.hits) + "\" branch=\"" +
                    (line.branches.empty() ? "false" : "true") + "\"";
  if (!line.branches.empty()) {
    Tally tally;
    tally.add(line);
    out += " condition-coverage=\"" + std::to_string(tally.branches_hit * 100 / tally.branches) +
           "% (" + std::to_string(tally.branches_hit) + "/" + std::to_string(tally.branches) +
           ")\"";
  }
  return out + "/>\n";
}

// The methods of file: each routine with its lines up to the next routine's.
std::string methods_of(const CoverageMap& map, uint32_t file) {
  std::string out;
  const auto& lines = map.lines[file];
  for (size_t i = 0; i < map.routines.size(); ++i) {
    const CoveredRoutine& routine = map.routines[i];
    if (routine.file != file) continue;
    uint32_t end = UINT32_MAX;
    for (const CoveredRoutine& other : map.routines)
      if (other.file == file && other.line > routine.line && other.line < end) end = other.line;
    Tally tally;
    std::string body;
    for (auto at = lines.lower_bound(routine.line); at != lines.end() && at->first < end; ++at) {
      tally.add(at->second);
      body += "              " + line_element(at->first, at->second);
    }
    out += "          <method name=\"" + escaped(routine.name) + "\" signature=\"\" " +
           tally.rates() + " complexity=\"0\">\n            <lines>\n" + body +
           "            </lines>\n          </method>\n";
  }
  return out;
}

}  // namespace

std::string cobertura_report(const CoverageMap& map, const std::string& version,
                             int64_t timestamp) {
  Tally total;
  std::string classes;
  for (uint32_t file = 0; file < map.files.size(); ++file) {
    Tally tally;
    std::string lines;
    for (const auto& [number, line] : map.lines[file]) {
      tally.add(line);
      lines.append("          ").append(line_element(number, line));
    }
    total.add(tally);
    const std::string name = escaped(map.files[file]);
    classes.append("      <class name=\"").append(name).append("\" filename=\"").append(name);
    classes.append("\" ").append(tally.rates()).append(" complexity=\"0\">\n        <methods>\n");
    classes.append(methods_of(map, file)).append("        </methods>\n        <lines>\n");
    classes.append(lines).append("        </lines>\n      </class>\n");
  }
  return "<?xml version=\"1.0\" ?>\n"
         "<!DOCTYPE coverage SYSTEM \"http://cobertura.sourceforge.net/xml/coverage-04.dtd\">\n"
         "<coverage " +
         total.rates() + " lines-covered=\"" + std::to_string(total.lines_hit) +
         "\" lines-valid=\"" + std::to_string(total.lines) + "\" branches-covered=\"" +
         std::to_string(total.branches_hit) + "\" branches-valid=\"" +
         std::to_string(total.branches) + "\" complexity=\"0\" version=\"" + escaped(version) +
         "\" timestamp=\"" + std::to_string(timestamp) +
         "\">\n"
         "  <sources>\n    <source>.</source>\n  </sources>\n"
         "  <packages>\n    <package name=\"firmware\" " +
         total.rates() + " complexity=\"0\">\n      <classes>\n" + classes +
         "      </classes>\n    </package>\n  </packages>\n</coverage>\n";
}
