#!/usr/bin/env python3
"""Reads the manuals and the programs together and fails, naming what is missing where:

  - every option of `vok --help` in vok(1), and every option vok(1) describes in
    `vok --help`; the same for evmsim and evmsim(1);
  - every command that `cmds` lists (run in batch mode against evmsim) in vok.doc's
    table of commands;
  - the exit-status tables of `vok --help` the same, line for line, in vok(1), vok.doc
    and README.md;
  - no line of vok.doc wider than 79 columns (its viewer shows 80);
  - no test of the test programs named by the bytes of its parameter.

    check_manuals.py --vok VOK --evmsim EVMSIM --source SOURCE_DIR [--tests BINARY...]
"""
import argparse
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

OPTION = re.compile(r"(?<![\w\\-])(--?[a-z][a-z0-9-]*)")
MAN_OPTION = re.compile(r"\\-(\\-)?([a-z][a-z0-9\\-]*)")
VIEWER_WIDTH = 79


def run(argv, **kwargs):
    return subprocess.run(argv, capture_output=True, text=True, timeout=60, **kwargs)


def help_options(program):
    """The options a program's --help names, --long and -s alike."""
    text = run([program, "--help"]).stdout
    return sorted(set(OPTION.findall(text))), text


def man_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def unescape_man(text):
    return text.replace("\\-", "-").replace("\\e", "\\").replace("\\(em", "--")


def man_defined_options(man):
    """The options a manual page describes: an option that opens the line after .TP."""
    lines = man.splitlines()
    defined = set()
    for before, line in zip(lines, lines[1:]):
        if not before.startswith(".TP") or not re.match(r"\.(B|BR|BI|IP|I)\b", line):
            continue
        for word in line.split()[1:2] + line.split()[2:3]:
            word = unescape_man(word.strip('"'))
            match = re.match(r"^(--?[a-z][a-z0-9-]*)", word)
            if match:
                defined.add(match.group(1))
    return defined


def check_options(name, program, man_path, problems):
    options, _ = help_options(program)
    man = man_text(man_path)
    named = set(unescape_man(man).split()) | set(OPTION.findall(unescape_man(man)))
    for option in options:
        if option not in named:
            problems.append(f"{name} --help names {option}, which {os.path.basename(man_path)} lacks")
    for option in sorted(man_defined_options(man)):
        if option not in options:
            problems.append(f"{os.path.basename(man_path)} describes {option}, which {name} --help lacks")


def listed_commands(vok, evmsim):
    """The command words of `cmds`, run in batch mode on a simulated board."""
    with tempfile.TemporaryDirectory() as folder:
        link = os.path.join(folder, "evm")
        board = subprocess.Popen([evmsim, "--link", link, "--baud", "0"], cwd=folder,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            for _ in range(200):
                if os.path.exists(link):
                    break
                time.sleep(0.02)  # evmsim makes its link at once; nothing else tells
            with open(os.path.join(folder, "c.vok"), "w") as f:
                f.write("cmds\n")
            env = dict(os.environ, VOK_LOCK_FOLDER=folder)
            out = run([vok, "--batch", "c.vok", link], cwd=folder, env=env).stdout
        finally:
            board.send_signal(signal.SIGTERM)
            board.wait(timeout=10)
    words = []
    listing = False
    for line in out.splitlines():
        if line.endswith(">cmds"):
            listing = True
            continue
        if listing:
            if line.startswith(">"):
                break
            match = re.match(r"^  ([a-z]+)\s", line + " ")
            if match:
                words.append(match.group(1))
    return words


def check_commands(vok, evmsim, doc, problems):
    words = listed_commands(vok, evmsim)
    if not words:
        problems.append("cmds listed no command in batch mode")
        return
    start = doc.find("The commands, in table order:")
    table = doc[start:doc.find("\n\n", doc.find("\n\n", start) + 2)] if start >= 0 else ""
    in_table = set(table.split())
    for word in words:
        if word not in in_table:
            problems.append(f"cmds lists {word}, which vok.doc's table of commands lacks")
    for word in sorted(in_table - set(words)):
        if re.fullmatch(r"[a-z]+", word) and word not in ("the", "commands", "in", "table",
                                                           "order"):
            problems.append(f"vok.doc's table of commands names {word}, which cmds does not list")


def exit_tables(text):
    """The lines from "Exit status:" to the end of the --batch table, trailing blanks cut."""
    lines = [line.rstrip() for line in text.splitlines()]
    try:
        start = lines.index("Exit status:")
        batch = lines.index("Exit status of --batch:", start)
    except ValueError:
        return None
    end = batch + 1
    # The table ends at a blank line, a manual page's request or the README's fence.
    while end < len(lines) and lines[end].strip() and not lines[end].startswith((".", "```")):
        end += 1
    return lines[start:end]


def check_exit_tables(vok, source, problems):
    wanted = exit_tables(run([vok, "--help"]).stdout)
    if wanted is None:
        problems.append("vok --help has no exit-status tables")
        return
    places = {
        "vok.1": unescape_man(man_text(os.path.join(source, "docs/vok.1"))),
        "vok.doc": man_text(os.path.join(source, "docs/vok.doc")),
        "README.md": man_text(os.path.join(source, "README.md")),
    }
    for place, text in places.items():
        found = exit_tables(text)
        if found is None:
            problems.append(f"{place} has no exit-status tables")
        elif found != wanted:
            for i, (a, b) in enumerate(zip(wanted, found)):
                if a != b:
                    problems.append(f"{place}'s exit-status tables differ from vok --help at "
                                    f"their line {i + 1}: {b!r} instead of {a!r}")
                    break
            else:
                problems.append(f"{place}'s exit-status tables have {len(found)} lines, "
                                f"vok --help's {len(wanted)}")


def check_doc_width(doc, problems):
    for number, line in enumerate(doc.splitlines(), 1):
        if len(line) > VIEWER_WIDTH:
            problems.append(f"vok.doc:{number} is {len(line)} columns wide (at most {VIEWER_WIDTH})")


def check_test_names(binaries, problems):
    for binary in binaries:
        listed = run([binary, "--gtest_list_tests"]).stdout
        for line in listed.splitlines():
            if "byte object" in line:
                problems.append(f"{os.path.basename(binary)}: a test is named by its bytes: "
                                f"{line.strip()[:80]}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vok", required=True)
    parser.add_argument("--evmsim", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--tests", nargs="*", default=[])
    args = parser.parse_args()
    args.vok, args.evmsim = os.path.abspath(args.vok), os.path.abspath(args.evmsim)
    doc = man_text(os.path.join(args.source, "docs/vok.doc"))
    problems = []
    check_options("vok", args.vok, os.path.join(args.source, "docs/vok.1"), problems)
    check_options("evmsim", args.evmsim, os.path.join(args.source, "docs/evmsim.1"), problems)
    check_commands(args.vok, args.evmsim, doc, problems)
    check_exit_tables(args.vok, args.source, problems)
    check_doc_width(doc, problems)
    check_test_names(args.tests, problems)
    for problem in problems:
        print(problem)
    print(f"{len(problems)} disagreements between the manuals and the programs")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
