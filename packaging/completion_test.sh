#!/usr/bin/env bash
# The bash completion offers every verb `vyn --help` lists, each verb's
# actions and options; the zsh completion names every verb too.
#
# usage: completion_test.sh VYN_PROGRAM COMPLETION_FOLDER
set -euo pipefail
program=${1:?usage: completion_test.sh VYN_PROGRAM COMPLETION_FOLDER}
folder=${2:?usage: completion_test.sh VYN_PROGRAM COMPLETION_FOLDER}
# shellcheck source=completion/vyn.bash
source "$folder/vyn.bash"

complete_words() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _vyn
  echo "${COMPREPLY[*]}"
}
fail() {
  echo "FAIL: $*"
  exit 1
}

# Each "vyn GROUP ACTION" the help lists.
mapfile -t verbs < <("$program" --help | sed -n 's/^ *vyn \([a-z]*\) \([a-z-]*\).*/\1 \2/p' | sort -u)
((${#verbs[@]} >= 14)) || fail "the help lists ${#verbs[@]} verbs"
for verb in "${verbs[@]}"; do
  read -r group action <<<"$verb"
  [[ " $(complete_words vyn "") " == *" $group "* ]] || fail "no completion for $group"
  if [[ $group == show ]]; then
    for window in main quick-note clipboard-panel timer; do
      [[ " $(complete_words vyn show "") " == *" $window "* ]] || fail "show $window"
    done
    continue
  fi
  [[ " $(complete_words vyn "$group" "") " == *" $action "* ]] || fail "no completion for $verb"
  grep -q "'$group $action'" "$folder/_vyn" || grep -q "'$group $action'|" "$folder/_vyn" ||
    grep -q "|'$group $action'" "$folder/_vyn" || fail "zsh does not know $verb"
done
[[ $(complete_words vyn task add x --d) == "--date" ]] || fail "task add --d: $(complete_words vyn task add x --d)"
[[ $(complete_words vyn clip list --category L) == "Links" ]] || fail "clip list --category L"
[[ $(complete_words vyn timer status --f) == "--format" ]] || fail "timer status --f"
echo "PASS: ${#verbs[@]} verbs"
