#!/usr/bin/env bash
# Checks the program as people get it: installs a build into a scratch prefix, validates the
# desktop entry, the AppStream metadata, the icons and the manual pages, and runs the installed
# programs on the installed sample; then makes the Debian package with CPack, unpacks it into a
# scratch root, runs zarvel-cli from there, and runs lintian on it (no errors allowed).
#   scripts/check-install.sh [BUILD_DIR]     (default: build/release; the .deb stays in
#                                             BUILD_DIR/packages/)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
gui=$(sed -n 's/^ZARVEL_GUI:BOOL=//p' "$build/CMakeCache.txt")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "check-install: $*" >&2
    exit 1
}
step() { echo "check-install: $*"; }

# The installed programs run with folders of their own, never the user's.
export HOME=$work/home XDG_CACHE_HOME=$work/home/cache XDG_CONFIG_HOME=$work/home/config
export XDG_RUNTIME_DIR=$work/home/run
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

# Runs an installed zarvel-cli on the sample that came with it; checks what it prints.
run_installed() {
    local prefix=$1
    local cli=$prefix/bin/zarvel-cli
    "$cli" --version | head -1 | grep -qx "zarvel-cli $version" || fail "$cli --version"
    # Access files are read by a program of their own, found beside the installed ones.
    [ -x "$prefix/libexec/zarvel/zarvel-read-access" ] || fail "zarvel-read-access is missing"
    "$cli" info | grep -qx "data folder: $prefix/share/zarvel/sample" ||
        fail "$cli info does not use the installed sample"
    touch "$work/before"
    "$cli" render '?id=17' >"$work/page.json" 2>"$work/err" || fail "$cli render: $(cat "$work/err")"
    grep -q '"page_content":"<table' "$work/page.json" || fail "$cli render printed no page"
    # The page's files are reached through links to the installed shared files.
    local files
    files=$(sed -n 's/.*"dataDir":"\([^"]*\)".*/\1/p' "$work/page.json")
    for f in milonic_src.js mmenudom.js fonts.css images/sep.gif; do
        [ -f "$files$f" ] || fail "the page file $files$f is missing"
        case "$(readlink -f "$files$f")" in
            "$prefix"/share/zarvel/*) ;;
            *) fail "the page file $files$f is not the installed one" ;;
        esac
    done
    [ -z "$(find "$prefix" -newer "$work/before" -print -quit)" ] ||
        fail "running the installed programs wrote into $prefix"
    if [ "$gui" = ON ]; then
        "$prefix/bin/zarvel" --version | head -1 | grep -qx "zarvel $version" ||
            fail "$prefix/bin/zarvel --version"
    fi
}

step "installing $build into a scratch prefix"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

if [ "$gui" = ON ]; then
    step "validating the desktop entry, the metadata and the icons"
    desktop-file-validate "$prefix/share/applications/org.zarvel.Zarvel.desktop"
    appstreamcli validate --no-net "$prefix/share/metainfo/org.zarvel.Zarvel.metainfo.xml" >/dev/null ||
        appstreamcli validate --no-net "$prefix/share/metainfo/org.zarvel.Zarvel.metainfo.xml"
    for size in 16 24 32 48 64 128 256; do
        icon=$prefix/share/icons/hicolor/${size}x${size}/apps/zarvel.png
        file "$icon" | grep -q "PNG image data, $size x $size," || fail "$icon is not ${size}x${size}"
    done
    [ -f "$prefix/share/icons/hicolor/scalable/apps/zarvel.svg" ] || fail "no scalable icon"
fi

step "checking the manual pages"
for page in "$prefix"/share/man/man1/*.1.gz; do
    out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    [ -z "$out" ] || fail "man --warnings on $page: $out"
done
[ "$(ls "$prefix"/share/man/man1/*.1.gz | wc -l)" -eq "$([ "$gui" = ON ] && echo 2 || echo 1)" ] ||
    fail "a manual page is missing"

step "running the installed programs"
run_installed "$prefix"
[ -f "$prefix/lib/systemd/system/zarvel-serve.service" ] ||
    fail "the web edition's unit is not under the prefix"

step "making the Debian package"
packages=$build/packages
rm -f "$packages"/zarvel_*.deb
(cd "$build" && cpack -G DEB -B "$packages" >/dev/null)
deb=$(ls "$packages"/zarvel_"$version"_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libmdb3 libsqlite3 libstdc++6 libicu libssl; do
    [[ "$depends" == *"$lib"* ]] || fail "$deb does not depend on $lib: $depends"
done
if [ "$gui" = ON ]; then
    [[ "$depends" == *libqt6webenginewidgets6* ]] || fail "$deb lacks Qt WebEngine: $depends"
    [[ "$depends" == *qt6-translations-l10n* ]] || fail "$deb lacks Qt's translations: $depends"
fi

description=$(dpkg-deb -f "$deb" Description)
[[ "$description" == *"the desktop reader; zarvel-cli renders pages"* ]] ||
    fail "$deb's description lost its text: $description"

step "running zarvel-cli from the unpacked package"
dpkg-deb -x "$deb" "$work/root"
run_installed "$work/root/usr"
[ -f "$work/root/usr/lib/systemd/system/zarvel-serve.service" ] ||
    fail "$deb lacks /usr/lib/systemd/system/zarvel-serve.service"

step "lintian $deb"
lintian --fail-on error "$deb" || fail "lintian found errors"
step "all good: $deb"
