#!/bin/sh
# The manual page names every key that the README's account of the reader names.
#   check-manual-keys.sh README MANUAL
set -eu
readme=$1
manual=$2
text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$manual" 2>/dev/null)
keys=$(sed -n '/^## Opening a collection/,/^## The data folder/p' "$readme" |
    grep -oE '(Ctrl|Alt|Shift)\+[A-Za-z0-9]+|F10' | sort -u)
[ -n "$keys" ] || { echo "no keys in $readme"; exit 1; }
missing=
for key in $keys; do
    printf '%s\n' "$text" | grep -qF -- "$key" || missing="$missing $key"
done
[ -z "$missing" ] || { echo "$manual does not name:$missing"; exit 1; }
