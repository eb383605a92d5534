# bash completion for vyn: its options, its verbs and each verb's options.
# Installed as share/bash-completion/completions/vyn.

_vyn() {
  local current previous
  current=${COMP_WORDS[COMP_CWORD]}
  previous=${COMP_WORDS[COMP_CWORD - 1]}

  if ((COMP_CWORD == 1)); then
    mapfile -t COMPREPLY < <(compgen -W "task timer note clip show --hidden --serve --version --help" -- "$current")
    return
  fi

  local group=${COMP_WORDS[1]}
  if ((COMP_CWORD == 2)); then
    local actions=
    case $group in
      task) actions="add list done" ;;
      timer) actions="start pause resume stop status" ;;
      note) actions="new search" ;;
      clip) actions="list copy add" ;;
      show) actions="main quick-note clipboard-panel timer" ;;
    esac
    mapfile -t COMPREPLY < <(compgen -W "$actions" -- "$current")
    return
  fi

  case $previous in
    --for | --at | --format | --text) return ;;
    --date)
      mapfile -t COMPREPLY < <(compgen -W "today tomorrow" -- "$current")
      return
      ;;
    --category)
      mapfile -t COMPREPLY < <(compgen -W "Links Commands Emails Prompts Text" -- "$current")
      return
      ;;
  esac

  local options=
  case "$group ${COMP_WORDS[2]}" in
    "task add") options="--at --for --date --json" ;;
    "task list" | "task done" | "timer pause" | "timer resume" | "timer stop" | "note search")
      options="--json" ;;
    "timer start") options="--for --json" ;;
    "timer status") options="--json --format" ;;
    "note new") options="--text --json" ;;
    "clip list") options="--category --json" ;;
  esac
  [[ $current == -* ]] && mapfile -t COMPREPLY < <(compgen -W "$options --help" -- "$current")
}

complete -F _vyn vyn
