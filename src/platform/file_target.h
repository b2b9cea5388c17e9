// The file a path names for writing, its symbolic links followed the way the kernel's
// protected_symlinks rule follows them: a link in a folder that every user may write
// and that has the sticky bit (/tmp, /run/lock) is followed only when it belongs to the
// user running the program or to the folder's owner. Another user's link there is how
// a file of the user's (or of the system, for root) would be written in its stead, so it
// is not followed, for root neither.
#pragma once

#include <string>

// The error given when a link is not followed by the rule above; outside errno's range.
constexpr int kLinkNotFollowed = 100000;

// The path of the file that path stands for, after every link in its last part (a
// chain of them included); the file need not exist yet. 0 and *target, or why not: an
// errno (ELOOP: too many links) or kLinkNotFollowed.
int file_target(const char* path, std::string* target);

// Words for an error of file_target or of writing a file: strerror's, or for
// kLinkNotFollowed ("another user's link") and ENXIO what the user is to know.
const char* file_error_text(int error);
