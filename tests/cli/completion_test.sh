#!/usr/bin/env bash
# bash completion of x2816: the table of command lines of
# completion_cases.txt, each split into words as
# bash splits them (at spaces, and ':' and '=' as words of their own), passed
# to the completion function in COMP_WORDS/COMP_CWORD of a bare bash (--norc),
# and the replies it leaves in COMPREPLY. Then the commands and the long
# options that "x2816 --help" prints and the parts of "x2816 chips", which
# the completion must offer exactly, and after each command the long options
# of "x2816 COMMAND --help".
# Usage: completion_test.sh X2816 BASH_COMPLETION
set -uo pipefail
x2816=$(realpath "$1")
completion=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
cases=$here/completion_cases.txt
source "$here/help_words.sh"
status=0

# A folder of files to complete: two files and a folder.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" && touch a.bin b.hex && mkdir sub

# In the bare bash: the completion function on the words, its replies one a line.
run_completion=$(cat <<'EOF_RUN'
source "$1"
shift
COMP_WORDBREAKS=$' \t\n"\'><=;|&(:' # bash's default
COMP_WORDS=("$@")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
_x2816
printf '%s\n' "${COMPREPLY[@]}"
EOF_RUN
)

# The replies for a command line, sorted, on one line. A line ending in a
# space completes a new, empty word.
replies() {
    local line=$1 word='' c i
    local -a words=()
    for ((i = 0; i < ${#line}; i++)); do
        c=${line:i:1}
        case $c in
        ' ') [ -z "$word" ] || words+=("$word"); word='' ;;
        : | =) [ -z "$word" ] || words+=("$word"); words+=("$c"); word='' ;;
        *) word+=$c ;;
        esac
    done
    [[ -n $word || $line == *' ' ]] && words+=("$word")
    bash --norc --noprofile -c "$run_completion" bash "$completion" "${words[@]}" | sort | xargs
}

check() { # LINE EXPECTED
    local got
    got=$(replies "$1")
    if [ "$got" != "$2" ]; then
        echo "FAIL: '$1' completes to [$got], expected [$2]"
        status=1
    fi
}

# The table's ports: the /dev/parport* that exist, sim, sim:.
ports=$(printf '%s\n' $(compgen -G '/dev/parport*') sim sim: | sort | xargs)
while IFS='|' read -r line expected; do
    case $line in
    '' | '#'*) continue ;;
    zsh:*) continue ;;
    bash:*) line=${line#bash:} ;;
    esac
    check "$line" "${expected/@PORTS@/$ports}"
done <"$cases"

# Everything that --help names, no more and no less; after each command, the
# options of its own help.
check "x2816 " "$(help_commands | sort | xargs)"
check "x2816 --" "$(help_long_options | sort | xargs)"
check "x2816 --chip " "$(chips_names | sort | xargs)"
for command in $(help_commands); do
    check "x2816 $command --" "$(help_long_options "$command" | sort | xargs)"
done

[ $status -ne 0 ] || echo "bash completion: all cases pass"
exit $status
