// Names as they may stand on the screen. A file name from vok.prf or the form, a device
// name from the environment or a symbol from a symbol file may hold control characters;
// written as they are, an ESC or a CSI would start a sequence that moves the cursor,
// retitles the terminal or makes it answer with keys.
#pragma once

#include <string>

// text with every control character shown by a visible stand-in: a C0 control as ^ and
// its letter (ESC as ^[, BEL as ^G, NUL cannot occur), DEL as ^?, and a C1 control
// (0x80-0x9F, as a UTF-8 character or as a lone byte) as ^[ and its 7-bit final
// (CSI as ^[[, OSC as ^[]). Every other byte is kept, so UTF-8 names show as they are.
std::string visible_text(const char* text);
