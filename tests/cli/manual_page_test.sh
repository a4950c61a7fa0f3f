#!/usr/bin/env bash
# The manual page against the tool: groff renders it without a warning, man
# shows it, its version is the tool's, every command and long option that
# "x2816 --help" prints has its entry under COMMANDS or OPTIONS, and every
# part of "x2816 chips" is named under OPTIONS.
# Usage: manual_page_test.sh X2816 MANUAL_PAGE
set -uo pipefail
x2816=$1
page=$2
source "$(dirname "$0")/help_words.sh"
export LANG=C LC_ALL=C
status=0
fail() {
    echo "FAIL: $*"
    status=1
}

warnings=$(groff -man -ww -z "$page" 2>&1)
[ -z "$warnings" ] || fail "groff -man -ww warns about $page:"$'\n'"$warnings"

text=$(MANWIDTH=100 man -l "$page" 2>&1) || fail "man -l $page: $text"
# The body of one section: the lines after its heading, up to the next one.
section() {
    awk -v name="$1" '/^[A-Z]/ { on = ($0 == name); next } on' <<<"$text"
}
# An entry is a tag at the start of a line of the section's first indent.
has_entry() { # SECTION REGEX
    grep -Eq "^       $2( |,|$)" <<<"$(section "$1")"
}

version=$("$x2816" --version)
grep -q "^\.TH X2816 1 \"[^\"]*\" \"$version\"" "$page" ||
    fail ".TH of $page does not name \"$version\" (x2816 --version)"

commands=$(help_commands)
[ -n "$commands" ] || fail "no commands found in x2816 --help"
for c in $commands; do
    has_entry COMMANDS "$c" || fail "command $c of x2816 --help has no entry under COMMANDS in $page"
done
options=$(help_long_options)
[ -n "$options" ] || fail "no long options found in x2816 --help"
for o in $options; do
    has_entry OPTIONS "(-[a-zA-Z], )?$o" ||
        fail "option $o of x2816 --help has no entry under OPTIONS in $page"
done
# The parts, under --chip.
for part in $(chips_names); do
    grep -Eq "(^|[^a-z0-9])$part([^a-z0-9]|$)" <<<"$(section OPTIONS)" ||
        fail "part $part of x2816 chips is not named under OPTIONS in $page"
done
for s in NAME SYNOPSIS DESCRIPTION COMMANDS OPTIONS PORTS "FILES AND FORMATS" "EXIT STATUS" \
    ENVIRONMENT EXAMPLES "SEE ALSO"; do
    [ -n "$(section "$s")" ] || fail "$page has no section $s"
done
[ $status -ne 0 ] || echo "$page: no warnings; $(wc -w <<<"$commands") commands and $(wc -w <<<"$options") long options of --help all have entries"
exit $status
