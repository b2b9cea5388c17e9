#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into fuzz/corpus/<target>/ (a few inputs
each, shaped as the program meets them). Crash cases found later are kept beside these
under names that start with "crash-"; this script leaves them alone."""
import hashlib
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, "..", "examples")


def provider_string(text):
    """A text as FuzzedDataProvider.ConsumeRandomLengthString reads it: backslashes
    doubled, then a backslash and another byte to end it."""
    return text.replace(b"\\", b"\\\\") + b"\\;"


def example(name):
    with open(os.path.join(EXAMPLES, name), "rb") as f:
        return f.read()


HEADER = b"Data File for VOK - Zavex, Inc.\r\n"

SEEDS = {
    "settings_file": [
        HEADER + b"load,t.mot\r\nbrouse,t.sym\r\nsymbols,t.sym,A\r\n",
        HEADER + b"load,demo.mot\r\nbrouse,demo.lst\r\nsymbols,demo.map,M\r\n"
        b"break,start,0100,1\r\nbreak,loop+2,0111,0\r\nbreak,done,0119,1\r\n",
        HEADER + b"load,\r\nbrouse,\r\nsymbols,,\r\n" + b"break,x,0001,1\r\n" * 16,
        HEADER + b"load," + b"L" * 300 + b"\r\nsymbols," + b"s" * 240 + b",m\r\n\x1a",
        b"Data File for VOK\r\nload,t.mot\r\n",
        HEADER + b"break,a\tb,0100,1\r\nbreak,nocomma\r\nsymbols,noformat\r\nload,a,b,c\r\n",
    ],
    "symbols_avocet": [
        example("t.sym"),
        b"START 0100\nGAIN 0200\n  indented 0300\nnovalue\n\n" + b"N" * 100 + b" 1234\n",
        b"A 1\r\na 2\r\nB\t3 4\r\nlong " + b"9" * 40 + b"\r\n\x1aafter 1\r\n",
        b"".join(b"s%d %04x\n" % (i, i) for i in range(200, 0, -1)),
    ],
    "symbols_motorola": [
        example("t_motorola.sym"),
        b"listing\n\x0cSTART 0100\nGAIN 0200\n\x0c\nafter 0300\n",
        b"no section at all\nSTART 0100\n",
        b"\x0c" + b"x" * 300 + b" 1\n\x0c",
    ],
    "listing": [
        example("t.rst"),
        example("t_motorola.sym"),
        b"\x0cASxxxx Assembler V02.00\nHexadecimal [16-Bits]\n\n\n\n"
        b"                              1         .area   CODE (REL,CON)\n"
        b"                              2         .include \"defs.inc\"\n"
        b"                              1         .macro  SETB n\n"
        b"                              2         lda     #n\n"
        b"                              3         .endm\n"
        b"   0200 3F 00                 4 INIT:   clr     0\n"
        b"   0203 AD FB                 3 MAIN::  bsr     INIT\n"
        b"   0300 01 02 03 04 05 06     4 TABLE:: .db     1, 2, 3, 4, 5, 6, 7, 8\n"
        b"        07 08\n"
        b"   0000                       5 HELP:   SETB    3\n"
        b"   0205 A6 03                 1         lda     #3\n"
        b"\x0cASxxxx Assembler V02.00\nHexadecimal [16-Bits]\n\nSymbol Table\n",
        b"0100 9C 9C 9C 9C 9C 9C 9C START\n\x0cSTART 0100\n",
    ],
    "expression": [
        b"start+10\x20\x20",
        b"gain - 2\x40\x40",
        b"100\x10\x08",
        b"-5\x00\x00",
        b"start+\x20\x20",
        b"widest+1\x40\x40",
        b"novalue-0\x40\x40",
        b"  abc  +  zz9 extra\x03\x05",
        b"x" * 90 + b"+1\x40\x40",
    ],
    "dispatcher": [
        provider_string(b"adr start+10") + provider_string(b"") + b"\x04",
        provider_string(b"md start 10") + provider_string(b"") + b"\x04",
        provider_string(b"fdat gain") + provider_string(b"")
        + b"\x05\x10" + bytes(range(0x3f, 0x4f)) + b"\x00",
        provider_string(b"ffdat start") + provider_string(b" ") + b"\x05\x05\x80\xa0\x00\x00\xff\x00",
        provider_string(b"dfto -2.5 gain") + provider_string(b"") + b"\x04" * 8 + b"\x00",
        provider_string(b"dffto 1.5 start") + provider_string(b"") + b"\x04\x04\x00\x00",
        provider_string(b"mm start") + provider_string(b"12\r34\r.") + b"\x04\x04\x04\x04\x00",
        provider_string(b"asm 100") + provider_string(b"lda #5\r.") + b"\x06\x00",
        provider_string(b"rm") + provider_string(b"\r\r.") + b"\x07\x05PC=01\x04\x00",
        provider_string(b"br") + provider_string(b"start\x14\x00\x3b") + b"\x04\x04\x04\x00",
        provider_string(b"bf start gain ff") + provider_string(b"") + b"\x00",
        provider_string(b"DF 1e38") + provider_string(b"") + b"\x00",
        provider_string(b"ffd 80a00000 ff") + provider_string(b"") + b"\x00",
        provider_string(b"whr 104") + provider_string(b"") + b"\x01",
        provider_string(b"b notes.txt") + provider_string(b"") + b"\x00",
        provider_string(b"nobr") + provider_string(b"") + b"\x00",
        provider_string(b"speed") + provider_string(b"") + b"\x00",
    ],
    "key_decoder": [
        b"md 100\r",
        b"\x1b[A\x1b[B\x1b[C\x1b[D\x1bOP\x1bOQ\x1b[15~\x1b[3~",
        b"\x1b[1;5A\x1b\x1b[H\x1b[[A\x1bx\x1b\x03",
        b"\x1b[" + b"1;" * 20 + b"~q",
        b"\x1b\x1b\x1b\x01\x01",
        b"\x1b[?62;1;2c\x1bP>|XTerm(354)\x1b\\\x1b]11;rgb:0000/0000/0000\x07q",
        b"\x1b[M !!\x1b[<0;10;5M\x1b[32;10;5M\x1b_Gi=1\x1b\\\x00a",
    ],
    "float_text": [
        b"1.5" + b"\x00" * 2 + struct.pack("<I", 0x3FC00000) + struct.pack("<d", 1.5),
        b"-2.5e3" + b"\x00" * 2 + struct.pack("<I", 0x80A00000) + struct.pack("<d", -2500.0),
        b"3c000000" + b"\x10\x00" + struct.pack("<I", 0) + struct.pack("<d", 1e300),
        b"  +.5e-40" + b"\x00\x01" + struct.pack("<I", 0xFFFFFFFF) + struct.pack("<d", 5e-324),
        b"1e400" + b"\x00\x00" + struct.pack("<I", 1) + struct.pack("<d", 9999999999.9999995),
        b"abc" + b"\x00\x00" + struct.pack("<I", 0x7F800000) + struct.pack("<Q", 0x7FF8000000000001),
    ],
    "evm_monitor": [
        b"\rmd 100\rmd 100 120\r",
        b"mm 100\r12\r\r34.\r",
        b"asm 100\rlda #5\rsta $80\r.\r",
        b"rm\r200\r5\r.\rrd\r",
        b"load t\r" + example("t.mot").replace(b"\n", b"\r\n") + b"md 100 12f\r",
        b"load t\rS1ZZ\r" + b"\x00" * 40 + b"help\r",
        b"br 100 10f\rg 100\r\r\rxp\rt 5\r",
        b"bf 80 8f aa\rcopy 80 8f 90\rnobr\rhelp\rspeed\rfoo\r" + b"x" * 100 + b"\x08\x7f\r",
    ],
    "evm_srecord": [
        example("t.mot"),
        example("t.mot").replace(b"\n", b"\r\n") + b"\x1a",
        b"S00600004844521B\nS1130000285F245F2212226A000424290008237C2A\n"
        b"S5030001FB\nS9030000FC\n",
        b"S1130100FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEC\nS123\nS9030000FC\n",
        b"s9030100fb   \r\n",
    ],
}


def main():
    targets = sys.argv[1:] or sorted(SEEDS)
    for target in targets:
        folder = os.path.join(HERE, "corpus", target)
        os.makedirs(folder, exist_ok=True)
        for data in SEEDS[target]:
            name = "seed-" + hashlib.sha1(data).hexdigest()[:16]
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
