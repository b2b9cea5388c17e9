// Native mode: a plain terminal on the EVM's line.
#pragma once

// Runs native mode; returns when the program is to end.
void native_loop();
