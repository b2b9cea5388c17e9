// Where CNTL_H finds the manual, vok.doc.
#pragma once

#include <string>

// The folder `make install` puts vok.doc in, fixed when vok is built.
const char* installed_documentation_folder();

// The file the viewer is given: vok.doc when the current folder has one, else the one
// in installed_folder when that is there, else vok.doc (the viewer tells it is missing).
std::string documentation_file(const char* installed_folder = installed_documentation_folder());
