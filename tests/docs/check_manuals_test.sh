#!/bin/sh
# The manuals check against copies of the manuals with one fault planted in each: an
# option of vok --help taken out of vok(1), a command taken out of vok.doc's table, a
# line of an exit-status table changed in the README, a vok.doc line made too wide. Each
# must fail and name what is missing where.
#
#   check_manuals_test.sh SOURCE_DIR VOK EVMSIM
set -eu
source_dir=$1
vok=$2
evmsim=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# plant NAME PATTERN SED-SCRIPT FILE: a copy of the sources' manuals with SED-SCRIPT
# applied to FILE; the check must fail with a line matching PATTERN.
plant() {
  name=$1
  pattern=$2
  script=$3
  file=$4
  tree="$work/$name"
  mkdir -p "$tree/docs"
  cp "$source_dir/README.md" "$tree/"
  cp "$source_dir/docs/vok.1" "$source_dir/docs/evmsim.1" "$source_dir/docs/vok.doc" "$tree/docs/"
  sed -i "$script" "$tree/$file"
  status=0
  python3 "$source_dir/tests/docs/check_manuals.py" --vok "$vok" --evmsim "$evmsim" \
    --source "$tree" > "$work/out" 2>&1 || status=$?
  if [ "$status" -ne 1 ] || ! grep -q -- "$pattern" "$work/out"; then
    echo "FAIL: $name: status $status, no line like '$pattern' in:"
    cat "$work/out"
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
}

plant "an option missing from vok.1" "vok --help names --keep-going, which vok.1 lacks" \
  's/keep\\-going/keep\\-on/g' docs/vok.1
plant "a command missing from vok.doc" "cmds lists whr, which vok.doc's table of commands lacks" \
  's/^   whr$/   xyz/' docs/vok.doc
plant "an exit status changed in the README" "README.md's exit-status tables differ" \
  's/^  7  tcp: the connection was refused/  7  tcp: refused/' README.md
plant "a line of vok.doc too wide" "vok.doc:3 is 100 columns wide" \
  '3s/$/ xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx/;3s/^\(.\{100\}\).*/\1/' docs/vok.doc
[ "$failures" -eq 0 ]
