#!/usr/bin/env bash
# retry_while_apt_locked, as .ci/run calls it, in a German locale: it waits while apt's lock stops
# apt-get and gives up at once on any other failure. A fake apt-get, first on PATH, fails its
# first call and answers in German unless the C locale is asked for, as apt's translations do.
#   bash tests/apt-lock-wait-test.sh scripts/packages.sh
set -euo pipefail
# shellcheck source=scripts/packages.sh
. "$1"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat > "$work/bin/apt-get" <<'EOF'
#!/usr/bin/env bash
calls=$(($(cat "$FAKE_APT_CALLS") + 1))
echo "$calls" > "$FAKE_APT_CALLS"
if [ "$calls" -eq 1 ]; then
    case "${LC_ALL:-${LC_MESSAGES:-${LANG:-C}}}" in
        C | C.* | POSIX) echo "E: $FAKE_APT_FAILURE_IN_ENGLISH" >&2 ;;
        *) echo "E: $FAKE_APT_FAILURE_IN_GERMAN" >&2 ;;
    esac
    exit 100
fi
echo "Reading package lists... Done"
EOF
chmod +x "$work/bin/apt-get"
export PATH="$work/bin:$PATH" FAKE_APT_CALLS="$work/calls"
# A German-speaking caller; bash's warning that the locale is not installed is beside the point.
{ export LANG=de_DE.UTF-8; unset LC_ALL LC_MESSAGES LANGUAGE; } 2> /dev/null

# No real waiting between tries.
sleep() { :; }

failures=0
check() {
    local what=$1 expected=$2 actual=$3
    if [ "$expected" != "$actual" ]; then
        echo "FAIL $case_name: $what: expected '$expected', got '$actual'" >&2
        failures=$((failures + 1))
    fi
}

# name | apt's message in English | in German | expected status | apt-get calls | waits
while IFS='|' read -r case_name in_english in_german status calls waits; do
    echo 0 > "$FAKE_APT_CALLS"
    export FAKE_APT_FAILURE_IN_ENGLISH="$in_english" FAKE_APT_FAILURE_IN_GERMAN="$in_german"
    actual_status=0
    retry_while_apt_locked apt-get -o DPkg::Lock::Timeout=600 update > "$work/out" 2> "$work/err" || actual_status=$?
    check "exit status" "$status" "$actual_status"
    check "apt-get calls" "$calls" "$(cat "$FAKE_APT_CALLS")"
    check "waits" "$waits" "$(grep -c "Waiting for apt's lock" "$work/err" || true)"
done <<'EOF'
lists locked|Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)|Sperre /var/lib/apt/lists/lock konnte nicht erlangt werden. Sie wird von Prozess 4242 (apt-get) gehalten.|0|2|1
no network|Failed to fetch http://deb.debian.org/debian/dists/bookworm/InRelease|Fehlschlag beim Holen von http://deb.debian.org/debian/dists/bookworm/InRelease|1|1|0
EOF

[ "$failures" -eq 0 ]
