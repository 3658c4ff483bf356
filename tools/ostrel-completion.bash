# bash completion for ostrel(1), installed as share/bash-completion/completions/ostrel.
# The options and their choices are read from the renderer's own --help, so that this script
# never lists them a second time: a value list is what follows "NAME: " in an option's line
# ("--type TYPE  OUT's file type: aiff, au, ... (default ..."), or a value name "single|double".

# _ostrel_help PROGRAM COMMAND: the option lines of `PROGRAM COMMAND --help`.
_ostrel_help() {
  "$1" "$2" --help 2>/dev/null | sed -n 's/^  \(-.*\)$/\1/p'
}

# _ostrel_options PROGRAM COMMAND: every option name.
_ostrel_options() {
  _ostrel_help "$1" "$2" | sed 's/ .*//' | tr ',' '\n'
}

# _ostrel_values PROGRAM COMMAND OPTION: the values OPTION takes, where its help names them.
_ostrel_values() {
  local line name
  line=$(_ostrel_help "$1" "$2" | grep -E -- "(^|,)$3(,[^ ]*)? " | head -n 1)
  [ -n "$line" ] || return
  read -r _ name _ <<<"$line"
  if [[ $name == *'|'* ]]; then
    tr '|' '\n' <<<"$name"
  elif [[ $line == *": "* ]]; then
    line=${line#*: }
    line=${line%% (*}
    [[ $line == *", "* ]] && tr -d ' ' <<<"$line" | tr ',' '\n'
  fi
}

_ostrel() {
  local cur prev words cword
  _init_completion || return
  local program=${words[0]} command="" i
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in
      render | info)
        command=${words[i]}
        break
        ;;
      --) break ;;
    esac
  done
  if [ -z "$command" ]; then
    mapfile -t COMPREPLY < <(compgen -W 'render info --help --version' -- "$cur")
    return
  fi

  case $prev in
    --automation)
      _filedir
      return
      ;;
    --plugin)
      _filedir so
      return
      ;;
  esac
  if [[ $prev == -* ]] && _ostrel_options "$program" "$command" | grep -qx -- "$prev" &&
     _ostrel_help "$program" "$command" | grep -qE -- "(^|,)$prev(,[^ ]*)? [A-Za-z|]"; then
    # An option that takes a value: its choices where the help names them, else nothing to offer.
    mapfile -t COMPREPLY < <(compgen -W "$(_ostrel_values "$program" "$command" "$prev")" -- "$cur")
    return
  fi
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$(_ostrel_options "$program" "$command")" -- "$cur")
    return
  fi
  [ "$command" = render ] && _filedir
}

complete -F _ostrel ostrel
