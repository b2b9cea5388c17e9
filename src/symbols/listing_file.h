// The source listing of the session: found beside the symbol file or the load file
// (the same name with .rst, else .lst; or the symbol file itself when it is a Motorola
// listing), or named for the session, or turned off; read bounded and interruptibly as
// the symbol file is, and checked against the S-record file being loaded.
#pragma once

#include <string>

#include "symbols/source_listing.h"

// The listing loaded, or null.
const SourceListing* source_listing();
// The name it was loaded from (empty when none is).
const std::string& source_listing_name();

// Reads path as a listing: a .rst, a .lst or a file that opens with the ASxxxx header is
// read as an ASxxxx listing, every other as a Motorola listing. True when it was loaded
// (it then replaces the one before); *said gets one line when there is something to say
// about it (lines skipped or left out, a load cut short), and the reason when it was not
// loaded.
bool load_source_listing(const char* path, std::string* said);
void discard_source_listing();

// Where the session's listing comes from.
enum class ListingChoice { kBeside, kNamed, kOff };
void choose_source_listing(ListingChoice choice, const std::string& name = "");
ListingChoice source_listing_choice();
// The listing beside the symbol file or the load file (or the one named), loaded again
// after the symbols; what there is to say about it, and a stale listing, is said in one
// line on a screen of its own.
void reload_source_listing();
// The listing that would be loaded beside the symbol file or the load file, as
// reload_source_listing finds it (whatever the choice); empty when there is none.
std::string source_listing_beside();
// One line when the listing's bytes disagree with those of the S-record file at
// load_file (a stale listing); empty when they agree or either cannot be read.
std::string listing_disagreement(const char* load_file);
// No listing, the choice back to the one beside the files.
void reset_listing_file();
