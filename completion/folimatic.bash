# Bash completion for folimatic: the commands after "folimatic", the options
# of each command, file names for the files it reads and writes, and the CUPS
# destinations (as lpstat -e lists them) after "print -d".
# Installed as bash-completion/completions/folimatic, or: source this file.

_folimatic() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()
  if ((COMP_CWORD == 1)); then
    mapfile -t COMPREPLY < <(compgen -W 'check save format print --help --version' -- "$cur")
    return 0
  fi

  # Each command's options, those that take a value, and how many files it takes.
  local options valued='-p -l -d -n -t -o' files
  case ${COMP_WORDS[1]} in
    check) options='-q' files=-1 ;;
    save) options='-q -p' files=2 ;;
    format) options='-q -l -p' files=2 ;;
    print) options='-q -p -l -d -n -t -o' files=1 ;;
    *) return 0 ;;
  esac

  # The value of an option: destinations for -d, nothing to offer for the
  # others (a page range, a number, a title, NAME=VALUE). Bash splits
  # "-o NAME=VALUE" at its "=", which the second and third cases meet.
  if [[ " $valued " == *" $prev "* ]] ||
    [[ $prev == = && ${COMP_WORDS[COMP_CWORD - 3]} == -o ]] ||
    [[ $cur == = && ${COMP_WORDS[COMP_CWORD - 2]} == -o ]]; then
    if [[ $prev == -d ]]; then
      mapfile -t COMPREPLY < <(compgen -W "$(lpstat -e 2>/dev/null)" -- "$cur")
    fi
    return 0
  fi

  # The words before this one: options given (each but -o is offered once)
  # and files named.
  local i word named=0 given=' '
  for ((i = 2; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [[ " $valued " == *" $word "* ]]; then
      given+="$word "
      ((i++))
      # -o NAME=VALUE came as three words
      [[ $word == -o && ${COMP_WORDS[i + 1]} == = ]] && ((i += 2))
    elif [[ $word == -?* ]]; then
      given+="$word "
    else
      named=$((named + 1))
    fi
  done

  if [[ $cur == -* ]]; then
    local option offered=()
    for option in $options; do
      [[ $option == -o || $given != *" $option "* ]] && offered+=("$option")
    done
    mapfile -t COMPREPLY < <(compgen -W "${offered[*]}" -- "$cur")
  elif ((files < 0 || named < files)); then
    # names with blanks or a folder's trailing / as readline shows file names
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  fi
  return 0
}
complete -F _folimatic folimatic
