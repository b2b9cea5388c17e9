// The source listings of the session's program: found beside the symbol file or the
// load file (program_listing_paths), or named for the session (src FILE...), or turned
// off; read bounded and interruptibly as the symbol file is, and checked against the
// S-record file being loaded. read_program_listings is the one reader of listings: the
// symbols of ASxxxx programs come from it too, and so may any other user of a program's
// lines by address (a SourceListing: its modules, each listing with its name, lines and
// symbols, and the lines by address).
#pragma once

#include <string>
#include <vector>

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
// The same for the listings of a program's modules, read one after the other into one
// SourceListing.
bool load_source_listings(const std::vector<std::string>& paths, std::string* said);
// Reads the listings at paths (as load_source_listing reads each) into *listing, which
// it empties first, without making it the session's. True when some line of code was
// read; *said as for load_source_listing, with the listings that could not be read.
bool read_program_listings(const std::vector<std::string>& paths, SourceListing* listing,
                           std::string* said);
// The listings of the program that the file at path belongs to: for an sdld6808 map,
// the .rst beside each module it names under "Files Linked" (those that exist); for
// any other file (a symbol table, a listing, a load file), the .rst of the same name,
// else the .lst, when there is one. Empty when none is there.
std::vector<std::string> program_listing_paths(const std::string& path);
void discard_source_listing();

// Where the session's listing comes from.
enum class ListingChoice { kBeside, kNamed, kOff };
// kNamed: the listings of names (blank-separated, unless the whole text is one file's).
void choose_source_listing(ListingChoice choice, const std::string& names = "");
// The listings a src argument names: the whole text when a file has that name, else
// its blank-separated words.
std::vector<std::string> named_listings(const std::string& names);
ListingChoice source_listing_choice();
// The listing beside the symbol file or the load file (or the one named), loaded again
// after the symbols; what there is to say about it, and a stale listing, is said in one
// line on a screen of its own.
void reload_source_listing();
// The listings that would be loaded beside the symbol file or the load file, as
// reload_source_listing finds them (whatever the choice): a program's modules; empty
// when there is none. source_listing_beside: the first of them.
std::vector<std::string> source_listings_beside();
std::string source_listing_beside();
// One line when the listing's bytes disagree with those of the S-record file at
// load_file (a stale listing); empty when they agree or either cannot be read.
std::string listing_disagreement(const char* load_file);
// No listing, the choice back to the one beside the files.
void reset_listing_file();
