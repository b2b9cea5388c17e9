// The listing readers on whole files: the bytes read as an ASxxxx linked listing (.rst)
// and as a Motorola listing. Whatever the file holds, the readers stay inside their
// buffers, and every line they keep names a file they know and bytes they hold; a
// look-up finds a line that holds the address, and the lines by address are in order.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "support/fake_seams.h"
#include "symbols/listing_file.h"
#include "symbols/source_listing.h"

namespace {

void check_listing(const SourceListing& listing) {
  uint64_t bytes = 0;
  for (const SourceLine& line : listing.lines) {
    fuzz_check(line.file < listing.files.size(), "a line of an unknown file");
    fuzz_check(uint64_t{line.first_byte} + line.byte_count <= listing.bytes.size(),
               "a line's bytes past the bytes kept");
    bytes += line.byte_count;
  }
  fuzz_check(bytes == listing.bytes.size(), "bytes kept that no line holds");
  for (size_t i = 1; i < listing.by_address.size(); ++i)
    fuzz_check(listing.lines[listing.by_address[i - 1]].address <=
                   listing.lines[listing.by_address[i]].address,
               "the lines by address out of order");
  for (uint32_t address = 0; address < 0x10000; address += 0x0101) {
    const SourceLine* line = source_line_at(listing, static_cast<uint16_t>(address));
    if (line)
      fuzz_check(address - line->address < line->byte_count, "a line that does not hold it");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enter_scratch_directory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FakeSeams fakes;
  for (const char* name : {"fuzz.rst", "fuzz.txt"}) {
    write_whole_file(name, data, size);
    std::string said;
    if (load_source_listing(name, &said)) check_listing(*source_listing());
    fuzz_check(said.find('\n') == std::string::npos, "more than one line said");
    discard_source_listing();
  }
  return 0;
}
