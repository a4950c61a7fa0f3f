# bash completion for x2816, installed as
# share/bash-completion/completions/x2816: the bash-completion package (apt
# install bash-completion) loads it the first time x2816 is completed. It
# calls none of that package's functions, so without it the file can be
# sourced from ~/.bashrc instead.
# The lists below hold every command and option of "x2816 --help", and each
# command's options those of "x2816 COMMAND --help";
# tests/cli/completion_test.sh checks that they do.

_x2816_commands='read write verify blank erase checksum chips unlock lock test-board'
# Options followed by a value, and what the value is.
_x2816_value_options='-p --port -f --format --chip-offset --file-offset --length -d --delay --chip --log'
_x2816_flags='--poll --no-poll --skip-same --no-page --watch -q --quiet -h --help --version'
# The parts of x2816 chips.
_x2816_parts='x2816 at28c16 at28c16e 28c16a cat28c16a m28c16 2816a 6116'
_x2816_file_commands='read write verify checksum' # the commands that take a FILE
# Options that stand for each other or exclude each other: once one is given,
# none of its group is offered.
_x2816_groups='-p,--port -f,--format -d,--delay -q,--quiet -h,--help --poll,--no-poll'

# The options that act on COMMAND, into _x2816_reply; as in the tool's table,
# the port, the part, -q, the help and the version act on every command, the
# others only on the commands of their scope (given to another, the tool
# refuses them).
_x2816_options_of() {
    _x2816_reply='-p --port --chip -q --quiet -h --help --version'
    case $1 in read | write | verify | blank | erase | checksum) _x2816_reply+=' --chip-offset --length' ;; esac
    case $1 in read | write | verify | checksum) _x2816_reply+=' --file-offset -f --format' ;; esac
    case $1 in write | erase | unlock | lock) _x2816_reply+=' -d --delay' ;; esac
    case $1 in write | erase) _x2816_reply+=' --poll --no-poll --skip-same --no-page' ;; esac
    case $1 in write) _x2816_reply+=' --watch' ;; esac
    case $1 in chips) ;; *) _x2816_reply+=' --log' ;; esac
}

_x2816() {
    # bash splits words at ':' and '=' too (COMP_WORDBREAKS): "sim:chip.bin"
    # arrives as "sim" ":" "chip.bin", "--format=ihex" as "--format" "=" "ihex".
    # Join them again; the replies then name only what follows the last break.
    local -a words=()
    local i word
    for ((i = 0; i <= COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if ((${#words[@]} > 1)) && [[ $word == :* || ${words[-1]} == *: ]]; then
            words[-1]+=$word
        else
            words+=("$word")
        fi
    done
    local cur=${words[-1]} prev=${words[-2]:-}
    if [[ $cur == "=" ]]; then
        cur=''
    elif [[ $prev == "=" ]]; then
        prev=${words[-3]:-}
    fi
    [[ $cur == =* ]] && cur=${cur#=}

    COMPREPLY=()
    case $prev in
    -p | --port)
        # In a list PORT,PORT,... the last one is completed.
        local whole=$cur listed=''
        [[ $cur == *,* ]] && listed=${cur%,*}, cur=${cur##*,}
        if [[ $cur == sim:* ]]; then
            compopt -o filenames 2>/dev/null
            local file
            while IFS= read -r file; do
                COMPREPLY+=("${listed}sim:$file")
            done < <(compgen -f -- "${cur#sim:}")
        else
            COMPREPLY=($(compgen -W "sim sim: $(compgen -G '/dev/parport*')" -- "$cur"))
            [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == sim: ]] && compopt -o nospace 2>/dev/null
            COMPREPLY=("${COMPREPLY[@]/#/$listed}")
        fi
        if [[ $COMP_WORDBREAKS == *:* && $whole == *:* ]]; then
            local typed=${whole%"${whole##*:}"}
            COMPREPLY=("${COMPREPLY[@]#"$typed"}")
        fi
        return
        ;;
    --log)
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -d -- "$cur"))
        return
        ;;
    -f | --format)
        COMPREPLY=($(compgen -W 'raw ihex srec' -- "$cur"))
        return
        ;;
    --chip)
        COMPREPLY=($(compgen -W "$_x2816_parts" -- "$cur"))
        return
        ;;
    --chip-offset | --file-offset | --length | -d | --delay)
        return # a number
        ;;
    esac

    # The command and its file (the words that are no option and no option's
    # value), and the options given.
    local -a positional=() given=()
    local options_end=
    for ((i = 1; i < ${#words[@]} - 1; i++)); do
        word=${words[i]}
        if [[ -n $options_end ]]; then
            positional+=("$word")
        elif [[ $word == -- ]]; then
            options_end=1
        elif [[ $word == "=" ]]; then
            continue
        elif [[ " $_x2816_value_options " == *" $word "* ]]; then
            given+=("$word")
            ((i++))
            [[ ${words[i]:-} == "=" ]] && ((i++))
        elif [[ $word == --?* ]]; then
            given+=("$word")
        elif [[ $word == -?* ]]; then
            given+=("${word:0:2}") # -d5: the value joined to its option
        else
            positional+=("$word")
        fi
    done

    local command=${positional[0]:-} option group g
    if [[ $cur == -* && -z $options_end ]]; then
        local offered=''
        if [[ " $_x2816_commands " == *" $command "* ]]; then
            _x2816_options_of "$command"
        else
            _x2816_reply="$_x2816_value_options $_x2816_flags"
        fi
        for option in $_x2816_reply; do
            group=$option
            for g in $_x2816_groups; do
                [[ ,$g, == *,$option,* ]] && group=${g//,/ }
            done
            for g in "${given[@]}"; do
                [[ " $group " == *" $g "* ]] && continue 2
            done
            offered+=" $option"
        done
        COMPREPLY=($(compgen -W "$offered" -- "$cur"))
        return
    fi

    if ((${#positional[@]} == 0)); then
        # The commands that take every option given so far.
        local commands=''
        for command in $_x2816_commands; do
            _x2816_options_of "$command"
            for g in "${given[@]}"; do
                [[ " $_x2816_reply " == *" $g "* ]] || continue 2
            done
            commands+=" $command"
        done
        COMPREPLY=($(compgen -W "$commands" -- "$cur"))
    elif ((${#positional[@]} == 1)) && [[ " $_x2816_file_commands " == *" $command "* ]]; then
        compopt -o filenames 2>/dev/null
        local file
        while IFS= read -r file; do
            COMPREPLY+=("$file")
        done < <(compgen -f -- "$cur")
    fi
}
complete -F _x2816 x2816
