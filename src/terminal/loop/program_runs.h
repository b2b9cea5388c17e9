// Handing the console to another program and taking it back: the shell (CNTL_D) and
// the viewer (CNTL_B, CNTL_H, the b command). The link is closed while it runs.
#pragma once

void shell_to_dos();
void browse_selected_file();
void browse_documentation();
void view_file(const char* name);
