/*
 * Turns the bytes of a batch file into a checked list of lines, or into one message that names the
 * place of the first fault. The bytes are read whole under a size limit, stripped to DOS text
 * rules, then cut at each newline. Every piece is trimmed and taken as a command, a directive or a
 * line to leave out. The helpers share no state: each returns false and sets a reason, and the
 * outermost caller puts the file's name before it, with the line number where one line is at
 * fault. Patterns are compiled here once as a check, so a bad one is found before the run starts.
 */
#include "batch/batch_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "batch/batch_expectation.h"
#include "symbolic/line_chars.h"

namespace {

constexpr char kCtrlZ = 0x1A;
constexpr char kBlanks[] = " \t";

// For "  md 100" followed by a tab, start is 2 and end is 7, so 6 characters remain: "md 100".
// Blanks inside the line stay.
std::string trimmed(const std::string& line) {
  size_t start = line.find_first_not_of(kBlanks);
  if (start == std::string::npos) return "";
  size_t end = line.find_last_not_of(kBlanks);
  return line.substr(start, end - start + 1);
}

// Gives -1 for a character that is no hex digit, which is why undo_escapes tests for >= 0 before
// it calculates with the result.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// \r, \n, \xHH and \\ in the text of !native; false with the reason at a bad escape.
bool undo_escapes(const std::string& text, std::string* bytes, std::string* reason) {
  bytes->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      bytes->push_back(text[i]);
      continue;
    }
    // '\0' stands for "nothing follows the backslash" and selects the message about a text that
    // ends in one.
    char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (next == 'r' || next == 'n' || next == '\\') {
      bytes->push_back(next == 'r' ? '\r' : next == 'n' ? '\n' : '\\');
      ++i;
    } else if (next == 'x' && i + 3 < text.size() && hex_digit(text[i + 2]) >= 0 &&
               hex_digit(text[i + 3]) >= 0) {
      // "\x0D" gives 0 * 16 + 13, the byte 13. The index moves 3 here and 1 more in the loop, past
      // all four characters.
      bytes->push_back(static_cast<char>(hex_digit(text[i + 2]) * 16 + hex_digit(text[i + 3])));
      i += 3;
    } else {
      *reason = "the escape '\\" + std::string(1, next) + "' is none of \\r, \\n, \\xHH and \\\\";
      if (next == '\0') *reason = "a '\\' ends the text; write \\\\ for a backslash";
      return false;
    }
  }
  return true;
}

// A decimal number of milliseconds from 0 to kLongestBatchWaitMs.
bool read_milliseconds(const std::string& text, int* ms) {
  // The limit of 7 digits is enough for 3600000 and keeps strtol far from overflow. Signs and
  // blanks are refused, and so is a number padded with zeros to 8 digits.
  if (text.empty() || text.size() > 7 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  long value = std::strtol(text.c_str(), nullptr, 10);
  if (value > kLongestBatchWaitMs) return false;
  *ms = static_cast<int>(value);
  return true;
}

// A command line must be one the line editor can hold, made of characters it takes:
// a character it would drop would change the command without a word.
bool check_command(const std::string& line, std::string* reason) {
  if (line.size() > static_cast<size_t>(kCommandLineLength)) {
    *reason = "the line is longer than the " + std::to_string(kCommandLineLength) +
              " characters of the command line";
    return false;
  }
  // Unsigned, so that a byte from 0x80 up is not negative in the range test or in the %02X output.
  for (unsigned char c : line) {
    if (is_line_char(c)) continue;
    // The longest text, "the byte 0x1B", takes 13 characters and the closing null, so 16 hold it.
    char shown[16];
    if (c >= 0x20 && c < 0x7F) {
      std::snprintf(shown, sizeof shown, "'%c'", c);
    } else {
      std::snprintf(shown, sizeof shown, "the byte 0x%02X", c);
    }
    *reason = std::string(shown) + " cannot be typed into a command line";
    return false;
  }
  return true;
}

bool parse_expectation(const std::string& argument, BatchLine* line, std::string* reason) {
  if (argument.empty()) {
    *reason = "the directive needs a text to look for";
    return false;
  }
  // A single "/" is a text to look for, as two slashes are needed for a pattern; "/a/" gives the
  // pattern "a".
  line->pattern = argument.size() >= 2 && argument.front() == '/' && argument.back() == '/';
  line->text = line->pattern ? argument.substr(1, argument.size() - 2) : argument;
  return !line->pattern || check_pattern(line->text, reason);
}

bool parse_directive(const std::string& word, const std::string& argument, BatchLine* line,
                     std::string* reason) {
  if (word == "!download") {
    line->action = BatchAction::kDownload;
    line->text = argument;
    return true;
  }
  if (word == "!expect" || word == "!expect-not") {
    line->action = word == "!expect" ? BatchAction::kExpect : BatchAction::kExpectNot;
    return parse_expectation(argument, line, reason);
  }
  if (word == "!native") {
    line->action = BatchAction::kNative;
    if (argument.empty()) {
      *reason = "the directive needs the text to send";
      return false;
    }
    return undo_escapes(argument, &line->text, reason);
  }
  if (word == "!wait" || word == "!timeout") {
    line->action = word == "!wait" ? BatchAction::kWait : BatchAction::kTimeout;
    // The number is looked at only once it has been read: 0 is accepted for !wait but refused for
    // !timeout.
    if (read_milliseconds(argument, &line->milliseconds) &&
        (line->action == BatchAction::kWait || line->milliseconds > 0))
      return true;
    *reason = "the directive needs a number of milliseconds, " +
              std::string(line->action == BatchAction::kWait ? "0" : "1") + " to " +
              std::to_string(kLongestBatchWaitMs);
    return false;
  }
  *reason = "unknown directive '" + word + "'";
  return false;
}

// One line of the file; false with the reason when it is bad. *line->action is left
// alone and *keep false for a line that is left out.
bool parse_line(const std::string& raw, BatchLine* line, bool* keep, std::string* reason) {
  std::string text = trimmed(raw);
  *keep = !text.empty() && text[0] != '#';
  // A line left out is no fault: true with *keep false makes the caller pass over it without a
  // message.
  if (!*keep) return true;
  if (text[0] != '!') {
    line->action = BatchAction::kCommand;
    line->text = text;
    return check_command(text, reason);
  }
  size_t end = text.find_first_of(kBlanks);
  // Without a blank, end is npos, so the word is the whole text and the argument is empty.
  std::string word = text.substr(0, end);
  std::string argument = end == std::string::npos ? "" : trimmed(text.substr(end));
  return parse_directive(word, argument, line, reason);
}

// The file's bytes, up to kLargestBatchFile of them.
bool read_text(const std::string& path, std::string* text, std::string* reason) {
  std::FILE* in = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (!in) {
    *reason = std::strerror(errno);
    return false;
  }
  char buffer[65536];
  bool good = true;
  for (;;) {
    size_t n = std::fread(buffer, 1, sizeof buffer, in);
    text->append(buffer, n);
    // Tested after each block, so an endless standard input is given up at most one buffer past
    // the limit. A file of exactly the limit is accepted.
    if (text->size() > kLargestBatchFile) {
      *reason = "it is larger than " + std::to_string(kLargestBatchFile / (1024 * 1024)) + " MB";
      good = false;
      break;
    }
    // A short block means the end or an error, and only ferror tells which. A file of exactly
    // 65536 bytes takes a second read that returns 0.
    if (n < sizeof buffer) {
      if (std::ferror(in)) {
        *reason = std::strerror(errno);
        good = false;
      }
      break;
    }
  }
  // Standard input belongs to the process and stays open.
  if (in != stdin) std::fclose(in);
  return good;
}

}  // namespace

bool parse_batch_text(const std::string& name, const std::string& bytes, BatchFile* file,
                      std::string* error) {
  file->name = name;
  file->lines.clear();
  // DOS text: every CR is dropped, and a Ctrl-Z ends the file.
  std::string text = bytes.substr(0, bytes.find(kCtrlZ));
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  size_t start = 0;
  // Lines left out are counted too, so the number agrees with an editor's. A newline at the very
  // end starts no further line.
  for (int number = 1; start < text.size(); ++number) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // A new one for each line, so that no pattern flag or milliseconds carry over from the line
    // before.
    BatchLine line;
    line.number = number;
    bool keep = false;
    std::string reason;
    if (!parse_line(text.substr(start, end - start), &line, &keep, &reason)) {
      error->assign(name).append(":").append(std::to_string(number)).append(": ").append(reason);
      // The lines before the fault stay in *file, so its content counts only when true is
      // returned.
      return false;
    }
    if (keep) file->lines.push_back(line);
    start = end + 1;
  }
  if (file->lines.empty()) {
    // A run of nothing would hold, and a CI job would pass a file that lost its lines.
    *error = name + ": no command line or directive in the file, so nothing to run";
    return false;
  }
  return true;
}

bool read_batch_file(const std::string& path, BatchFile* file, std::string* error) {
  std::string name = path == "-" ? "stdin" : path;
  std::string text;
  std::string reason;
  if (!read_text(path, &text, &reason)) {
    *error = name + ": the batch file cannot be read: " + reason;
    return false;
  }
  return parse_batch_text(name, text, file, error);
}
