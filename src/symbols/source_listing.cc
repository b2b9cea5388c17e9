#include "symbols/source_listing.h"

#include <algorithm>

uint32_t SourceListing::file_index(const std::string& name) {
  for (size_t i = 0; i < files.size(); ++i)
    if (files[i] == name) return static_cast<uint32_t>(i);
  files.push_back(name);
  return static_cast<uint32_t>(files.size() - 1);
}

void SourceListing::add_line(uint16_t address, const uint8_t* code, size_t count, uint32_t file,
                             uint32_t number, std::string text) {
  SourceLine line;
  line.address = address;
  line.first_byte = static_cast<uint32_t>(bytes.size());
  line.file = file;
  line.number = number;
  line.text = std::move(text);
  lines.push_back(std::move(line));
  add_bytes(code, count);
}

void SourceListing::add_bytes(const uint8_t* code, size_t count) {
  if (lines.empty()) return;
  bytes.insert(bytes.end(), code, code + count);
  lines.back().byte_count += static_cast<uint32_t>(count);
}

void index_source_lines(SourceListing& listing) {
  listing.by_address.clear();
  for (size_t i = 0; i < listing.lines.size(); ++i)
    if (listing.lines[i].byte_count > 0) listing.by_address.push_back(static_cast<uint32_t>(i));
  std::stable_sort(
      listing.by_address.begin(), listing.by_address.end(),
      [&](uint32_t a, uint32_t b) { return listing.lines[a].address < listing.lines[b].address; });
}

size_t source_place_at_or_after(const SourceListing& listing, uint16_t address) {
  auto at = std::lower_bound(
      listing.by_address.begin(), listing.by_address.end(), address,
      [&](uint32_t line, uint16_t wanted) { return listing.lines[line].address < wanted; });
  return static_cast<size_t>(at - listing.by_address.begin());
}

const SourceLine* source_line_at(const SourceListing& listing, uint16_t address) {
  // A line exactly at the address comes first; otherwise one of the few lines below it
  // may hold it among its bytes (a line of data, say).
  size_t place = source_place_at_or_after(listing, address);
  if (place < listing.by_address.size()) {
    const SourceLine& line = listing.lines[listing.by_address[place]];
    if (line.address == address) return &line;
  }
  for (size_t back = place; back > 0 && place - back < 64; --back) {
    const SourceLine& line = listing.lines[listing.by_address[back - 1]];
    if (static_cast<uint32_t>(address) - line.address < line.byte_count) return &line;
  }
  return nullptr;
}
