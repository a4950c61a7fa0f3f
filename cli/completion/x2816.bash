# bash completion for x2816, installed as
# share/bash-completion/completions/x2816. Needs nothing of the
# bash-completion package.
# The lists below hold every command and option of "x2816 --help";
# tests/cli/completion_test.sh checks that they do.

_x2816_commands='read write verify blank erase checksum chips unlock lock test-board'
# Options followed by a value, and what the value is.
_x2816_value_options='-p --port -f --format --chip-offset --file-offset --length -d --delay --chip'
_x2816_flags='--poll --no-poll --skip-same --no-page --watch -q --quiet -h --help --version'
# The parts of x2816 chips.
_x2816_parts='x2816 at28c16 at28c16e 28c16a cat28c16a m28c16 2816a 6116'
_x2816_file_commands='read write verify checksum' # the commands that take a FILE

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
        if [[ $cur == sim:* ]]; then
            compopt -o filenames 2>/dev/null
            local file
            while IFS= read -r file; do
                COMPREPLY+=("sim:$file")
            done < <(compgen -f -- "${cur#sim:}")
        else
            COMPREPLY=($(compgen -W "sim sim: $(compgen -G '/dev/parport*')" -- "$cur"))
            [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == sim: ]] && compopt -o nospace 2>/dev/null
        fi
        if [[ $COMP_WORDBREAKS == *:* && $cur == *:* ]]; then
            local typed=${cur%"${cur##*:}"}
            COMPREPLY=("${COMPREPLY[@]#"$typed"}")
        fi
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

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$_x2816_value_options $_x2816_flags" -- "$cur"))
        return
    fi

    # The command and its file: the words that are no option and no option's value.
    local -a positional=()
    for ((i = 1; i < ${#words[@]} - 1; i++)); do
        word=${words[i]}
        [[ $word == "=" ]] && continue
        if [[ " $_x2816_value_options " == *" $word "* ]]; then
            ((i++))
            [[ ${words[i]:-} == "=" ]] && ((i++))
        elif [[ $word != -* ]]; then
            positional+=("$word")
        fi
    done
    if ((${#positional[@]} == 0)); then
        COMPREPLY=($(compgen -W "$_x2816_commands" -- "$cur"))
    elif ((${#positional[@]} == 1)) && [[ " $_x2816_file_commands " == *" ${positional[0]} "* ]]; then
        compopt -o filenames 2>/dev/null
        local file
        while IFS= read -r file; do
            COMPREPLY+=("$file")
        done < <(compgen -f -- "$cur")
    fi
}
complete -F _x2816 x2816
