#!/usr/bin/env bash
# The READMEs against the tool: README.md names every command and long option
# that "x2816 --help" prints, and the users' READMEs (the Windows zip's
# README.txt, the Linux package's README) list every command in both their
# languages ("x2816 [параметры] CMD", "x2816 [options] CMD").
# Usage: readme_test.sh X2816 README.md USERS_README...
set -uo pipefail
x2816=$1
readme=$2
shift 2
source "$(dirname "$0")/help_words.sh"
status=0
fail() {
    echo "FAIL: $*"
    status=1
}

commands=$(help_commands)
options=$(help_long_options)
[ -n "$commands" ] && [ -n "$options" ] || fail "no commands or long options found in x2816 --help"
for c in $commands; do
    grep -Eq "x2816 \[options\] $c( |$)" "$readme" || fail "$readme does not list the command $c"
    for users_readme in "$@"; do
        [ "$(grep -Ec "x2816 \[[^]]+\] $c( |$)" "$users_readme")" -ge 2 ] ||
            fail "$users_readme does not list the command $c in both languages"
    done
done
for o in $options; do
    grep -Eq -- "(^|[^a-z-])$o([^a-z-]|$)" "$readme" || fail "$readme does not name the option $o"
done
[ $status -ne 0 ] || echo "the READMEs list every command; README.md names every long option"
exit $status
