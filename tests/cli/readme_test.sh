#!/usr/bin/env bash
# The READMEs against the tool: README.md (also in the package's doc folder)
# names every command and long option that "x2816 --help" prints, and the
# Windows zip's README.txt lists every command in both its languages
# ("x2816 [параметры] CMD", "x2816 [options] CMD").
# Usage: readme_test.sh X2816 README.md WINDOWS_README.txt
set -uo pipefail
x2816=$1
readme=$2
windows_readme=$3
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
    [ "$(grep -Ec "x2816 \[[^]]+\] $c( |$)" "$windows_readme")" -ge 2 ] ||
        fail "$windows_readme does not list the command $c in both languages"
done
for o in $options; do
    grep -Eq -- "(^|[^a-z-])$o([^a-z-]|$)" "$readme" || fail "$readme does not name the option $o"
done
[ $status -ne 0 ] || echo "both READMEs list every command; README.md names every long option"
exit $status
