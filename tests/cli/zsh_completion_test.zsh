#!/usr/bin/env zsh
# zsh completion of x2816: an interactive zsh -f on a pseudo-terminal (zpty)
# with compinit and the completion's folder in fpath; each command line of
# completion_cases.txt is typed and completed by a widget that runs
# complete-word and prints the matches every compadd added. Then the commands
# and the long options that "x2816 --help" prints and the parts of "x2816
# chips", which the completion must offer exactly, and after each command the
# long options of "x2816 COMMAND --help".
# Usage: zsh_completion_test.zsh X2816 COMPLETION_FOLDER   (holding _x2816)
emulate -L zsh
setopt err_return pipe_fail
x2816=${1:A}
folder=${2:A}
here=${0:A:h}
zmodload zsh/zpty
integer status_=0

# A folder of files to complete: two files and a folder.
work=$(mktemp -d)
trap 'rm -rf $work; zpty -d z 2>/dev/null' EXIT
cd $work && touch a.bin b.hex && mkdir sub

zpty z zsh -f -i
zpty -w z "PROMPT='> '; fpath=(${(q)folder} \$fpath); autoload -Uz compinit; compinit -u -D; unsetopt autolist"
# compadd records what it adds; calls that only ask (-O, -A, -D) pass through.
zpty -w z 'typeset -ga found; compadd() { if (( ${@[(I)-[OAD]*]} )); then builtin compadd "$@"; return; fi; local -a m; builtin compadd -O m "$@"; found+=($m); builtin compadd "$@"; }'
zpty -w z 'list-matches() { found=(); zle complete-word; print -r -- "@""@${(j: :)${(u)found}}@""@" >/dev/tty; zle kill-whole-line; }; zle -N list-matches; bindkey "^T" list-matches'
zpty -w z 'print RE""ADY'
zpty -r z out '*READY*'

replies() { # LINE
    local out
    zpty -w -n z "$1"$'\x14'
    zpty -r z out '*@@*@@*'
    out=${out%@@*}
    print -r -- ${(o)${=${out##*@@}}:#$'\r'}
}
check() { # LINE EXPECTED
    local got=$(replies $1)
    if [[ $got != $2 ]]; then
        print -r -- "FAIL: '$1' completes to [$got], expected [$2]"
        status_=1
    fi
}

ports=${(j: :)${(o)${(@)$(print -l /dev/parport*(N) sim sim:)}}}
local line expected
while IFS='|' read -r line expected; do
    case $line in
    ('' | '#'*) continue ;;
    (bash:*) continue ;;
    (zsh:*) line=${line#zsh:} ;;
    esac
    check $line ${expected/@PORTS@/$ports}
done <$here/completion_cases.txt

source $here/help_words.sh
check 'x2816 ' "$(help_commands | sort | xargs)"
check 'x2816 --' "$(help_long_options | sort | xargs)"
check 'x2816 --chip ' "$(chips_names | sort | xargs)"
for command in $(help_commands); do
    check "x2816 $command --" "$(help_long_options $command | sort | xargs)"
done

(( status_ )) || print "zsh completion: all cases pass"
exit $status_
