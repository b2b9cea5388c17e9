// CNTL_F: the File Names Form over the four file-name settings.
#pragma once

// Runs the form, then rebuilds the symbol table whatever the form returned.
void file_names_form();
