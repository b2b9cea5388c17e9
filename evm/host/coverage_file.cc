#include "host/coverage_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/bus.h"
#include "host/load_file.h"

namespace evm {

namespace {

std::string hex16(uint64_t value) {
  char text[20];
  std::snprintf(text, sizeof text, "%016" PRIX64, value);
  return text;
}

void append_line(std::string& out, char kind, uint16_t address,
                 std::initializer_list<uint64_t> numbers) {
  char text[32];
  std::snprintf(text, sizeof text, "%c %04X", kind, address);
  out += text;
  for (uint64_t number : numbers) out += " " + std::to_string(number);
  out += '\n';
}

// The words of a line, cut at blanks.
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < line.size()) {
    size_t end = line.find(' ', at);
    if (end == std::string_view::npos) end = line.size();
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

bool number_of(std::string_view word, int base, uint64_t* value) {
  const char* end = word.data() + word.size();
  auto [stop, failure] = std::from_chars(word.data(), end, *value, base);
  return failure == std::errc() && stop == end;
}

// The numbers of words[1..], the first an address when address is given.
bool numbers_of(const std::vector<std::string_view>& words, size_t count, uint16_t* address,
                uint64_t* numbers) {
  if (words.size() != count + 2) return false;
  uint64_t at = 0;
  if (words[1].size() != 4 || !number_of(words[1], 16, &at)) return false;
  *address = static_cast<uint16_t>(at);
  for (size_t i = 0; i < count; ++i)
    if (!number_of(words[i + 2], 10, &numbers[i])) return false;
  return true;
}

bool read_header_line(const std::vector<std::string_view>& words, CoverageHeader* header) {
  uint64_t value = 0;
  if (words.size() != 2) return false;
  if (words[0] == "image") return number_of(words[1], 16, &header->image);
  if (words[0] == "runs") return number_of(words[1], 10, &header->runs);
  if (words[0] == "clock" && number_of(words[1], 10, &value) && value <= UINT32_MAX) {
    header->clock_hz = static_cast<unsigned>(value);
    return true;
  }
  return false;
}

bool read_count_line(const std::vector<std::string_view>& words, ExecutionRecord* record) {
  uint16_t address = 0;
  uint64_t n[5] = {};
  if (words[0] == "i" && numbers_of(words, 2, &address, n)) {
    record->add_instruction(address, {n[0], n[1], 0, 0});
    return true;
  }
  if (words[0] == "b" && numbers_of(words, 2, &address, n)) {
    record->add_instruction(address, {0, 0, n[0], n[1]});
    return true;
  }
  if (words[0] == "c" && numbers_of(words, 2, &address, n)) {
    record->add_routine(address, {n[0], n[1]});
    return true;
  }
  uint64_t routine = 0;
  if (words[0] == "v" && words.size() == 7 && words[2].size() == 4 &&
      number_of(words[2], 16, &routine)) {
    std::vector<std::string_view> rest(words);
    rest.erase(rest.begin() + 2);
    if (numbers_of(rest, 4, &address, n) && address >= ExecutionRecord::kFirstVector &&
        address < ExecutionRecord::kFirstVector + 2 * ExecutionRecord::kVectors &&
        address % 2 == 0) {
      record->add_vector((address - ExecutionRecord::kFirstVector) / 2,
                         {static_cast<uint16_t>(routine), n[0], n[1], n[2], n[3]});
      return true;
    }
  }
  return false;
}

// Writes text to a new file beside path and puts it in path's place.
bool replace_file(const std::string& path, const std::string& text, std::string* error) {
  const std::string temporary = path + ".new-" + std::to_string(getpid());
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    *error = temporary + ": " + std::strerror(errno);
    return false;
  }
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t count = write(fd, text.data() + written, text.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    written += static_cast<size_t>(count);
  }
  const int saved = errno;
  const bool whole = written == text.size() && close(fd) == 0;
  if (!whole || rename(temporary.c_str(), path.c_str()) != 0) {
    *error = path + ": " + std::strerror(whole ? errno : saved);
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

std::string coverage_text(const CoverageHeader& header, const ExecutionRecord& record) {
  std::string out = std::string(kCoverageVersionLine) + "\nimage " + hex16(header.image) +
                    "\nclock " + std::to_string(header.clock_hz) + "\nruns " +
                    std::to_string(header.runs) + "\n";
  for (uint32_t at = 0; at < Bus::kSize; ++at) {
    const auto address = static_cast<uint16_t>(at);
    const ExecutionRecord::Instruction seen = record.instruction(address);
    if (seen.count != 0 || seen.cycles != 0)
      append_line(out, 'i', address, {seen.count, seen.cycles});
    if (seen.taken != 0 || seen.not_taken != 0)
      append_line(out, 'b', address, {seen.taken, seen.not_taken});
    const ExecutionRecord::Routine& routine = record.routine(address);
    if (routine.calls != 0 || routine.cycles != 0)
      append_line(out, 'c', address, {routine.calls, routine.cycles});
  }
  for (size_t index = 0; index < ExecutionRecord::kVectors; ++index) {
    const ExecutionRecord::Vector& vector = record.vector(index);
    if (vector.entries == 0) continue;
    char text[32];
    std::snprintf(text, sizeof text, "v %04X %04X",
                  static_cast<unsigned>(ExecutionRecord::kFirstVector + 2 * index), vector.routine);
    out += text;
    for (uint64_t n : {vector.entries, vector.entry_cycles, vector.cycles, vector.longest})
      out += " " + std::to_string(n);
    out += '\n';
  }
  return out;
}

bool read_coverage_text(std::string_view text, CoverageHeader* header, ExecutionRecord* record,
                        std::string* error) {
  size_t at = 0;
  size_t number = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++number;
    if (number == 1) {
      if (line != kCoverageVersionLine) {
        *error = "not a coverage record of this evmsim (its first line is not \"" +
                 std::string(kCoverageVersionLine) + "\")";
        return false;
      }
      continue;
    }
    const std::vector<std::string_view> words = words_of(line);
    if (words.empty()) continue;
    if (!read_header_line(words, header) && !read_count_line(words, record)) {
      *error = "line " + std::to_string(number) + " is not a line of a coverage record";
      return false;
    }
  }
  if (number == 0) {
    *error = "empty, not a coverage record";
    return false;
  }
  return true;
}

namespace {

// Reads the record path holds into header and record; *exists false when there is none.
bool read_coverage_file(const std::string& path, bool* exists, CoverageHeader* header,
                        ExecutionRecord* record, std::string* error) {
  struct stat info {};
  *exists = lstat(path.c_str(), &info) == 0;
  if (!*exists) {
    if (errno == ENOENT) return true;
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  // A link or a device is never written through, nor replaced.
  if (!S_ISREG(info.st_mode)) {
    *error = path + ": not a regular file: left as it is";
    return false;
  }
  std::string text;
  if (!read_load_file(path, &text, error)) return false;
  if (!read_coverage_text(text, header, record, error)) {
    *error = path + ": " + *error + ": left as it is";
    return false;
  }
  return true;
}

}  // namespace

bool coverage_file_usable(const std::string& path, std::string* error) {
  bool exists = false;
  CoverageHeader header;
  auto record = std::make_unique<ExecutionRecord>();
  return read_coverage_file(path, &exists, &header, record.get(), error);
}

bool save_coverage(const std::string& path, const CoverageHeader& run,
                   const ExecutionRecord& record, std::string* error) {
  CoverageHeader header = run;
  auto merged = std::make_unique<ExecutionRecord>();
  bool exists = false;
  CoverageHeader before;
  if (!read_coverage_file(path, &exists, &before, merged.get(), error)) return false;
  if (exists) {
    if (before.image != run.image) {
      *error = path + ": holds the record of another program (image " + hex16(before.image) +
               ", this one " + hex16(run.image) + "): left as it is";
      return false;
    }
    header.runs += before.runs;
  }
  for (uint32_t at = 0; at < Bus::kSize; ++at) {
    const auto address = static_cast<uint16_t>(at);
    merged->add_instruction(address, record.instruction(address));
    merged->add_routine(address, record.routine(address));
  }
  for (size_t index = 0; index < ExecutionRecord::kVectors; ++index)
    merged->add_vector(index, record.vector(index));
  return replace_file(path, coverage_text(header, *merged), error);
}

}  // namespace evm
