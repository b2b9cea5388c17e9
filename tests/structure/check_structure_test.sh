#!/bin/sh
# scripts/check-structure against small trees built here: a clean one passes; a loop of
# calls, a loop of includes, a call into a higher tier and a file reaching from one
# program's tree into the other's each fail and are named. Then the real build passes.
#
#   check_structure_test.sh SOURCE_DIR BUILD_DIR
set -eu
source_dir=$1
build_dir=$2
check="$source_dir/scripts/check-structure"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# unit FILE [CALLS...] [-- INCLUDES...]: writes src-relative FILE.h and FILE.cc, where
# the .cc includes the headers of INCLUDES and calls the function of each of CALLS.
unit() {
  tree=$1
  name=$2
  shift 2
  function=$(basename "$name")
  mkdir -p "$tree/$(dirname "$name")"
  echo "#pragma once
void $function();" > "$tree/$name.h"
  {
    echo "#include \"${name#*/}.h\""
    for target in "$@"; do echo "#include \"${target#*/}.h\""; done
    echo "void $function() {"
    for target in "$@"; do echo "  $(basename "$target")();"; done
    echo "}"
  } > "$tree/$name.cc"
}

# build TREE: compiles every .cc of TREE where a CMake build would put its object.
build() {
  tree=$1
  for source in $(cd "$tree" && find src evm -name '*.cc' 2>/dev/null); do
    case $source in
      src/*) object="$tree/build/CMakeFiles/vokcore.dir/$source.o"; include="$tree/src" ;;
      evm/*) object="$tree/build/evm/CMakeFiles/evmcore.dir/${source#evm/}.o"; include="$tree/evm" ;;
    esac
    mkdir -p "$(dirname "$object")"
    c++ -c -I "$include" -I "$tree/src" -I "$tree/evm" "$tree/$source" -o "$object"
  done
}

# expect NAME STATUS PATTERN TREE: the check over TREE exits with STATUS and prints a
# line matching PATTERN.
expect() {
  what=$1
  want=$2
  pattern=$3
  tree=$4
  status=0
  python3 "$check" "$tree/build" "$tree" > "$work/out" 2>&1 || status=$?
  if [ "$status" -ne "$want" ] || ! grep -q -- "$pattern" "$work/out"; then
    echo "FAIL: $what: status $status (wanted $want), no line like '$pattern' in:"
    cat "$work/out"
    failures=$((failures + 1))
  else
    echo "ok: $what"
  fi
}

# A clean tree: the platform at the bottom, the console on it, a terminal file on top;
# and evmsim's core under its host.
clean() {
  tree=$work/$1
  unit "$tree" src/platform/clock_reading
  unit "$tree" src/console/screen_text src/platform/clock_reading
  unit "$tree" src/terminal/main_step src/console/screen_text
  unit "$tree" evm/core/cpu_step
  unit "$tree" evm/host/host_step evm/core/cpu_step
  echo "$tree"
}

tree=$(clean clean)
build "$tree"
expect "a clean tree" 0 " tiers, 0 wrong" "$tree"

# Two console files that call each other.
tree=$(clean call-loop)
unit "$tree" src/console/log_text src/console/output_text
unit "$tree" src/console/output_text src/console/log_text
build "$tree"
expect "a loop of calls" 1 "calls loop: src/console/log_text src/console/output_text" "$tree"
expect "a loop of includes" 1 "includes loop: src/console/log_text src/console/output_text" "$tree"

# A platform file that calls into the console above it.
tree=$(clean upward)
unit "$tree" src/platform/key_reading src/console/screen_text
build "$tree"
expect "a call into a higher tier" 1 \
  "calls: src/platform/key_reading (tier 1) reaches up to src/console/screen_text (tier 2)" "$tree"

# A new file in a folder is in its folder's tier without a line of its own.
tree=$(clean new-file)
unit "$tree" src/symbolic/new_command src/terminal/main_step
build "$tree"
expect "a new symbolic file calling the program's top" 1 \
  "src/symbolic/new_command (tier 7) reaches up to src/terminal/main_step (tier 9)" "$tree"

# A sub-folder is a layer of its own: the parsing below symbolic mode calling up into it.
tree=$(clean sub-folder)
unit "$tree" src/symbolic/command_word
unit "$tree" src/symbolic/parsing/word_cut src/symbolic/command_word
build "$tree"
expect "a file of a lower sub-folder calling its parent folder" 1 \
  "calls: src/symbolic/parsing/word_cut (tier 4) reaches up to src/symbolic/command_word (tier 7)" "$tree"

# A folder the table does not name.
tree=$(clean no-tier)
unit "$tree" src/gadgets/widget src/console/screen_text
build "$tree"
expect "a folder in no tier" 1 "src/gadgets/widget is in no tier" "$tree"

# evmsim's host using vok's console.
tree=$(clean across)
unit "$tree" evm/host/borrowed src/console/screen_text
build "$tree"
expect "a file of one program using the other's" 1 \
  "evm/host/borrowed reaches into the other program: src/console/screen_text" "$tree"

# The sources and the build under test.
status=0
python3 "$check" "$build_dir" "$source_dir" > "$work/out" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  echo "FAIL: the sources of this build:"
  cat "$work/out"
  failures=$((failures + 1))
else
  echo "ok: the sources of this build: $(tail -n 1 "$work/out")"
fi
[ "$failures" -eq 0 ]
