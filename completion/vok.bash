# Bash completion for vok and evmsim: their options, the files those options take and,
# for vok's PORT, the serial devices of this machine, tcp: and the links to terminals in
# the current folder. The same file is installed as completions/vok and
# completions/evmsim, where bash-completion loads it when either name is first completed;
# it needs nothing of bash-completion itself, so `source` works as well.

_vok_options=(--help -h --version --batch --keep-going --log --junit --sym --coverage
  --listing --lcov --cobertura --profile --test-name --dap)
_evmsim_options=(--link --tcp --baud --clock --load --trace --stimulus --coverage --irq-level
  --port-b-irq --sci --sci-tcp --spi --spi-tcp --map --cop --reset-runs --help -h --version)

# Adds each line that a command prints to the array named $1 (a file name is taken as
# it is: neither split at blanks nor expanded as a pattern).
_vok_add_lines() {
  local -n _vok_lines_into=$1
  shift
  mapfile -t -O "${#_vok_lines_into[@]}" _vok_lines_into < <("$@")
}

# The word being completed as typed: bash cuts words at ':' and '=' too, which a device
# name or tcp:HOST:PORT may hold.
_vok_typed_word() {
  local line=${COMP_LINE:0:COMP_POINT}
  printf '%s' "${line##*[[:space:]]}"
}

# Adds to COMPREPLY each of the remaining arguments that begins with $1, less the part of
# $1 up to its last ':', which bash keeps in front of the reply.
_vok_reply_matching() {
  local typed=$1 kept='' word
  shift
  [[ $typed == *:* ]] && kept=${typed%:*}:
  for word in "$@"; do
    [[ $word == "$typed"* ]] && COMPREPLY+=("${word#"$kept"}")
  done
}

# Files and folders beginning with $1; with $2, a pattern such as '*.vok', only the files
# that match it, unless none does.
_vok_files() {
  local typed=$1 pattern=${2-} files=()
  compopt -o filenames 2>/dev/null
  if [[ -n $pattern ]]; then
    _vok_add_lines files compgen -f -X "!$pattern" -- "$typed"
    if ((${#files[@]})); then
      _vok_add_lines COMPREPLY compgen -d -- "$typed"
      COMPREPLY+=("${files[@]}")
      return
    fi
  fi
  _vok_add_lines COMPREPLY compgen -f -- "$typed"
}

# Whether $1 is a link to a terminal device (a pseudo-terminal as evmsim --link makes, a
# serial port).
_vok_is_terminal_link() {
  [[ -L $1 && -c $1 ]] || return 1
  local target
  target=$(readlink -f -- "$1")
  [[ $target == /dev/pts/* || $target == /dev/tty* ]]
}

# The PORT argument: COM1 and COM2, the serial devices present, tcp: and the links to
# terminal devices in the current folder; for a path outside /dev, the links to
# terminals and the folders on the way to them (and the folders beginning with what was
# typed when nothing else does).
_vok_ports() {
  local typed=$1 ports=(1 2 tcp:) pattern candidates=() link
  [[ $typed == tcp:* ]] && return
  for pattern in '/dev/ttyS*' '/dev/ttyUSB*' '/dev/ttyACM*' '/dev/serial/by-id/*'; do
    _vok_add_lines ports compgen -G "$pattern"
  done
  _vok_add_lines candidates compgen -G '*'
  [[ $typed == */* && $typed != /dev/* ]] && _vok_add_lines candidates compgen -f -- "$typed"
  for link in "${candidates[@]}"; do
    _vok_is_terminal_link "$link" && ports+=("$link")
  done
  _vok_reply_matching "$typed" "${ports[@]}"
  if [[ -n $typed ]] && { [[ $typed == */* && $typed != /dev/* ]] || ((${#COMPREPLY[@]} == 0)); }; then
    compopt -o filenames 2>/dev/null
    _vok_add_lines COMPREPLY compgen -d -- "$typed"
  fi
  [[ ${#COMPREPLY[@]} == 1 && ${COMPREPLY[0]} == *: ]] && compopt -o nospace 2>/dev/null
}

# The option whose value is being completed: the word before the current one, or before
# its '=' (--log=FILE).
_vok_value_of() {
  local prev=${COMP_WORDS[COMP_CWORD - 1]}
  if [[ $prev == = && $COMP_CWORD -ge 2 ]]; then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  elif [[ ${COMP_WORDS[COMP_CWORD]} == --*=* ]]; then
    prev=${COMP_WORDS[COMP_CWORD]%%=*}
  fi
  printf '%s' "$prev"
}

# The part of the word after an '=' that bash did not cut off.
_vok_value_typed() {
  local word=${COMP_WORDS[COMP_CWORD]}
  [[ $word == = ]] && word=''
  [[ $word == --*=* ]] && word=${word#*=}
  printf '%s' "$word"
}

_vok() {
  COMPREPLY=()
  local typed option
  typed=$(_vok_typed_word)
  option=$(_vok_value_of)
  case $option in
    --batch)
      _vok_files "$(_vok_value_typed)" '*.vok'
      return
      ;;
    --log | --junit | --coverage | --listing | --lcov | --cobertura)
      _vok_files "$(_vok_value_typed)"
      return
      ;;
  esac
  if [[ $typed == -* ]]; then
    _vok_reply_matching "$typed" "${_vok_options[@]}"
    return
  fi
  _vok_ports "$typed"
  # With --batch, the words after it may be more batch files.
  [[ " ${COMP_WORDS[*]} " == *' --batch '* ]] && _vok_files "$typed" '*.vok'
  return 0
}

_evmsim() {
  COMPREPLY=()
  local typed option
  typed=$(_vok_typed_word)
  option=$(_vok_value_of)
  case $option in
    --link | --sci | --spi | --load | --trace | --stimulus | --coverage)
      _vok_files "$(_vok_value_typed)"
      return
      ;;
    --baud)
      _vok_reply_matching "$(_vok_value_typed)" 0 1200 2400 4800 9600 19200 38400 57600 115200
      return
      ;;
    --clock)
      _vok_reply_matching "$(_vok_value_typed)" 0 2000000
      return
      ;;
    --map)
      _vok_reply_matching "$(_vok_value_typed)" c8 c8a 705c8a
      return
      ;;
    --tcp | --sci-tcp | --spi-tcp | --port-b-irq)
      return
      ;;
  esac
  _vok_reply_matching "$typed" "${_evmsim_options[@]}"
}

complete -F _vok vok
complete -F _evmsim evmsim
