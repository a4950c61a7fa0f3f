# The commands and long options that "x2816 --help" prints, for the tests that
# hold the manual page and the completions to them. Sourced; needs $x2816.
# English help (LANG=C): the words are the same in every language, the
# headings are not.

# One command a line: the first word of each line under "Commands:".
help_commands() {
    LANG=C LC_ALL=C "$x2816" --help | awk '/^Commands:/ { on = 1; next } on && /^$/ { exit }
        on && /^  [a-z]/ { print $1 }'
}

# One long option a line, from the option column under "Options:"
# ("  -p,--port TEXT   the port ...").
help_long_options() {
    LANG=C LC_ALL=C "$x2816" --help | awk '/^Options:/ { on = 1; next } on && /^$/ { exit }
        on && /^  -/ { n = split($1, names, ","); for (i = 1; i <= n; i++) if (names[i] ~ /^--/) print names[i] }'
}
