#!/usr/bin/env bash
# Fails when a file of a library includes a header of a library above it. The libraries and
# what each may use are the build order of docs/ARCHITECTURE.md; CMake's links keep the objects
# apart, but every header is reachable from the one include root, so this keeps the includes.
set -euo pipefail
cd "$(dirname "$0")/.."

# A folder, then the folders whose headers its files may include besides its own.
layers=(
    "app/core:"
    "app/db:app/core"
    "app/access_reader:app/db app/core"
    "page:app/db app/core"
    "content:app/db app/core"
    "browser:content app/db app/core"
    "search:content app/db app/core"
    "app/engine:page content browser search app/db app/core"
    "server:app/engine page content browser search app/db app/core"
    "app/cli:server app/engine page content browser search app/db app/core"
    "app/window:app/engine page content browser search app/db app/core"
    "app:app/window app/engine page content browser search app/db app/core"
    "tools/collection:app/core"
)

# The layer of a path: the longest folder of the table it lies in.
layer_of() {
    local path=$1 best="" entry folder
    for entry in "${layers[@]}"; do
        folder=${entry%%:*}
        if [[ $path == "$folder"/* && ${#folder} -gt ${#best} ]]; then best=$folder; fi
    done
    printf '%s' "$best"
}

failed=0
for entry in "${layers[@]}"; do
    folder=${entry%%:*}
    allowed=" $folder ${entry#*:} "
    while IFS= read -r file; do
        [ "$(layer_of "$file")" = "$folder" ] || continue
        while IFS=: read -r line header; do
            target=$(layer_of "$header")
            if [ -n "$target" ] && [[ $allowed != *" $target "* ]]; then
                echo "$file:$line: includes $header, of $target, which $folder may not use" >&2
                failed=1
            fi
        done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
                     sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1:\2/')
    done < <(git ls-files "$folder/*.cpp" "$folder/*.h" "$folder/*.h.in")
done
exit $failed
