#!/bin/sh
# Software centres show the metadata's screenshots and link to its bug tracker; the validator
# asks for neither. Each screenshot is a picture of screenshots/, published under its name.
#   check-screenshots.sh METAINFO SCREENSHOTS_DIR
set -eu
metainfo=$1
pictures=$2
grep -q '<url type="bugtracker">https://' "$metainfo" || { echo "no bug tracker link"; exit 1; }
grep -q '<screenshot type="default">' "$metainfo" || { echo "no default screenshot"; exit 1; }
n=0
for url in $(sed -n 's|.*<image[^>]*>\(.*\)</image>.*|\1|p' "$metainfo"); do
    [ -f "$pictures/$(basename "$url")" ] || { echo "$url is none of $pictures"; exit 1; }
    n=$((n + 1))
done
[ "$n" -gt 0 ] || { echo "no screenshot picture"; exit 1; }
