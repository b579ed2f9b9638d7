#!/usr/bin/env bash
# scripts/install-deps.sh against a stand-in apt-get that another apt-get's lock holds up: the
# update is asked again until the lock is free, another failure ends the script at once, and a
# lock that stays held ends it after its time. Every package counts as missing; `sleep` returns
# at once.
#   install_deps_test.sh SOURCE_DIR
set -euo pipefail
script=$1/scripts/install-deps.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "install_deps_test: $*" >&2
    exit 1
}

mkdir "$work/bin"
cat >"$work/bin/apt-get" <<'FAKE'
#!/usr/bin/env bash
# apt-get update fails for the lock as many times as $work/held says, then as $work/update
# says; each call is logged.
echo "$*" >>"$FAKE_APT/calls"
if [[ " $* " == *" update "* ]]; then
    held=$(cat "$FAKE_APT/held")
    if [ "$held" = always ] || [ "$held" -gt 0 ]; then
        [ "$held" = always ] || echo $((held - 1)) >"$FAKE_APT/held"
        echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 1 (apt-get)" >&2
        echo "E: Unable to lock directory /var/lib/apt/lists/" >&2
        exit 100
    fi
    [ "$(cat "$FAKE_APT/update")" = ok ] || { echo "E: The repository is not signed." >&2; exit 100; }
fi
exit 0
FAKE
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/sleep"
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin"/*

# held: how many updates the lock holds up ("always"); update: how the update ends after.
run() {
    echo "$1" >"$work/held"
    echo "$2" >"$work/update"
    : >"$work/calls"
    FAKE_APT=$work PATH=$work/bin:$PATH bash "$script" >"$work/out" 2>&1
}
updates() { grep -c ' update$' "$work/calls" || true; }
installs() { grep -c ' install ' "$work/calls" || true; }

run 3 ok || fail "a lock held for three updates ended the script: $(cat "$work/out")"
[ "$(updates)" -eq 4 ] || fail "$(updates) updates for a lock held for three"
[ "$(installs)" -eq 1 ] || fail "no install after the lock was free"
grep -q 'DPkg::Lock::Timeout=600 install -y' "$work/calls" || fail "the install does not wait"
grep -q 'waiting for another apt-get' "$work/out" || fail "the wait was not said"

if run 0 unsigned; then fail "a failed update went on"; fi
[ "$(updates)" -eq 1 ] || fail "a failure that is no lock was tried again"
[ "$(installs)" -eq 0 ] || fail "installed after a failed update"

if run always ok; then fail "a lock that stays held went on"; fi
[ "$(updates)" -eq 120 ] || fail "$(updates) updates in ten minutes of five-second waits"
grep -q 'held the package lists for 600 s' "$work/out" || fail "the end of the wait was not said"
[ "$(installs)" -eq 0 ] || fail "installed without an update"
echo "install_deps_test: all good"
