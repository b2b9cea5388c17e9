#!/bin/sh
# scripts/check-format and scripts/check-tidy against files planted here: a file laid out
# as .clang-format says passes and one out of format fails and is named; a file with a
# clang-tidy finding (the repository's .clang-tidy) fails and is named, a clean one
# passes. Skipped (status 77) without clang-format 14 and clang-tidy 14, unless VOK_CI
# is set.
#
#   check_style_test.sh SOURCE_DIR
set -eu
source_dir=$1
for tool in clang-format-14 run-clang-tidy-14 clang-tidy-14; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    [ -n "${VOK_CI:-}" ] && { echo "$tool is missing: scripts/install-deps style installs it"; exit 1; }
    echo "$tool is not installed"
    exit 77
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
# expect STATUS TEXT COMMAND...: the command ends with STATUS and its output holds TEXT.
expect() {
  want=$1
  text=$2
  shift 2
  status=0
  "$@" >"$work/out" 2>&1 || status=$?
  [ "$status" = "$want" ] || fail "$* ended with $status, not $want: $(cat "$work/out")"
  [ -z "$text" ] || grep -qF "$text" "$work/out" || fail "$* did not say '$text': $(cat "$work/out")"
}

printf 'int  answer( ){return 42;}\n' >"$work/drifting.cc"
printf 'int answer() { return 42; }\n' >"$work/kept.cc"
expect 0 "" "$source_dir/scripts/check-format" "$work/kept.cc"
expect 1 "$work/drifting.cc" "$source_dir/scripts/check-format" "$work/kept.cc" "$work/drifting.cc"

cp "$source_dir/.clang-tidy" "$work/.clang-tidy"
printf '#include <string>\nbool has_a(const std::string& s) { return s.find("a") != s.npos; }\n' \
  >"$work/planted.cc"
printf '#include <string>\nbool has_a(const std::string& s) { return s.find(%s) != s.npos; }\n' \
  "'a'" >"$work/clean.cc"
database() {
  {
    echo "["
    separator=""
    for file in "$@"; do
      printf '%s{"directory": "%s", "file": "%s", "command": "c++ -std=c++20 -c %s"}\n' \
        "$separator" "$work" "$work/$file" "$work/$file"
      separator=","
    done
    echo "]"
  } >"$work/compile_commands.json"
}
database clean.cc
expect 0 "" "$source_dir/scripts/check-tidy" "$work"
database clean.cc planted.cc
expect 1 "planted.cc:2:" "$source_dir/scripts/check-tidy" "$work"
grep -q "clean.cc" "$work/out" && fail "check-tidy named the clean file: $(cat "$work/out")"

[ "$failures" = 0 ] && echo "check-format and check-tidy fail on the planted files, pass the others"
exit "$failures"
