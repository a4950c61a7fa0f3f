# The commands and long options that "x2816 --help" prints and the parts of
# "x2816 chips", for the tests that hold the manual page, the completions and
# the READMEs to them. Sourced; needs $x2816.
# English help (LC_ALL=C): the words are the same in every language, the
# headings are not.

# One command a line: the first word of each line under "Commands".
help_commands() {
    LC_ALL=C LANG=C "$x2816" --help | awk '/^Commands/ { on = 1; next } on && /^$/ { exit }
        on && /^  [a-z]/ { print $1 }'
}

# One long option a line, from the option column under "Options" (the text
# before the first two spaces of "  -p, --port PORT   the port ..."); the
# lines that carry on a description start with more spaces. With a COMMAND,
# the options of "x2816 COMMAND --help": those that act on it.
help_long_options() { # [COMMAND]
    LC_ALL=C LANG=C "$x2816" ${1:+"$1"} --help | awk '/^Options/ { on = 1; next } on && /^$/ { exit }
        on && /^  -/ { sub(/^  /, ""); sub(/  .*/, ""); n = split($0, w, /[ ,=]+/)
                       for (i = 1; i <= n; i++) if (w[i] ~ /^--[a-z]/) print w[i] }'
}

# One part name a line: the first column of "x2816 chips" under its heading
# (a description carried on to the next line starts with spaces).
chips_names() {
    LC_ALL=C LANG=C "$x2816" chips | awk 'NR > 1 && /^[^ ]/ { print $1 }'
}
