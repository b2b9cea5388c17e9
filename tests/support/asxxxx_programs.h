// Listings, symbol tables and map files made by the real sdas6808 and sdld6808 (Debian
// package sdcc, installed by scripts/install-deps test) in a test's folder: the demo
// program examples/t.asm, and a program of two relocatable areas, an include file and
// a macro.
#pragma once

#include <string>

// The second program's files, as written into the folder.
constexpr char kMultiMain[] =
    "; main.asm - two relocatable areas, an include file and a macro\n"
    "        .area   CODE (REL,CON)\n"
    "        .include \"defs.inc\"\n"
    "MAIN::  bsr     INIT\n"
    "        lda     #0x12\n"
    "        jsr     HELP\n"
    "        bra     MAIN\n"
    "        .area   DATA (REL,CON)\n"
    "TABLE:: .db     1, 2, 3, 4, 5, 6, 7, 8, 9, 10\n"
    "        .dw     MAIN, HELP\n"
    "        .area   CODE (REL,CON)\n"
    "HELP:   SETB    3\n"
    "        rts\n";
constexpr char kMultiInclude[] =
    "; defs.inc - shared names\n"
    "PORTA   = 0x0000\n"
    "        .macro  SETB n\n"
    "        lda     #n\n"
    "        sta     *PORTA\n"
    "        .endm\n"
    "INIT:   clr     PORTA\n"
    "        rts\n";

// Assembles examples/t.asm in folder as scripts/assemble-examples does, with the linked
// listing: t.lst, t.rst, t.sym, t.s19. Empty on success, else what went wrong.
std::string assemble_demo_program(const std::string& folder);
// Assembles and links main.asm (CODE at 0200, DATA at 0300): main.lst, main.rst,
// main.sym, main.map, main.s19.
std::string assemble_multi_program(const std::string& folder);
// The linked programs of tests/fixtures/linked, assembled and linked in folder:
// reloc.asm, one relocatable module with CODE at 0x0300 (reloc.rst, reloc.sym,
// reloc.map, reloc.s19), and m1.asm and m2.asm, two modules with an area each (CODE1 at
// 0x0300, CODE2 at 0x0340) and a LOOP of their own, linked into prog (m1.rst, m2.rst,
// prog.map, prog.s19).
std::string assemble_linked_programs(const std::string& folder);
// The same programs and the include-and-macro one, assembled in folder and linked with a
// map (-m), with the linked listings (-u) only when asked: reloc (reloc.map), prog of m1
// and m2 (prog.map), and both, of main and reloc, whose CODE areas follow each other
// (CODE at 0x0300, DATA at 0x0400: both.map). Only the program named, when one is: the
// linked listings (.rst) are written beside each module, so a module linked into two
// programs has the last one's.
std::string link_programs_with_maps(const std::string& folder, bool linked_listings,
                                    const std::string& only = "");

// Runs a shell command line in folder; empty on success, else the command and its output.
std::string run_in(const std::string& folder, const std::string& command);
