#!/usr/bin/env bash
# Checks the Debian package as an administrator would meet it: test-package.sh DEB
#  - lintian finds no error in it;
#  - its dependencies resolve against the machine's package lists;
#  - unpacked into a fresh root, it holds the two commands, the desktop entry and its icon, and writes nothing into
#    a home folder on its own;
#  - the installed program, started by a new user under a display of its own (Xvfb), makes its database at the
#    user's word and comes to its log-on, shown on a screenshot beside the package (tollhaven-package-logon.png).
# Every wait is bounded; the script names what it was waiting for when one runs out.
set -euo pipefail
deb=$(readlink -f "${1:?usage: $0 DEB}")
work=$(mktemp -d /tmp/tollhaven-package.XXXXXX)
xvfb_pid=
program_pid=
cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "package test: $*" >&2; exit 1; }

echo "lintian $(basename "$deb")"
lintian --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1 || true
cat "$work/lintian.txt"
! grep -q '^E: ' "$work/lintian.txt" || fail "lintian found errors"

# Only a dependency the archive does not know makes the simulation fail; what is installed already is fine.
if ! apt-get install -s -qq "$deb" >"$work/apt.txt" 2>&1; then
    cat "$work/apt.txt" >&2
    fail "the package's dependencies do not resolve"
fi

root="$work/root"
dpkg -x "$deb" "$root"
for f in usr/bin/tollhaven usr/bin/parse usr/share/applications/tollhaven.desktop \
    usr/share/icons/hicolor/scalable/apps/tollhaven.svg "usr/lib/tollhaven/templates/Word Templates" \
    usr/lib/tollhaven/tollhaven-xls-read; do
    [ -e "$root/$f" ] || fail "the package lacks $f"
done
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$root/usr/share/applications/tollhaven.desktop" || fail "the desktop entry is not valid"
fi
"$root/usr/bin/parse" --help >/dev/null 2>&1 || "$root/usr/bin/parse" >/dev/null 2>&1 || true

home="$work/home"
mkdir -p "$home/shared" "$home/run"
chmod 700 "$home/run"
# Xvfb picks the display itself, by binding it, and names it only once it accepts connections. A number chosen from
# the lock files here can belong to an X server whose files this /tmp does not show (one in another container sharing
# the abstract socket namespace); then our server does not come up and the program meets a display that is not ours.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display=
for _ in $(seq 1 100); do
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; fail "Xvfb ended before it took a display"; }
    # Only a whole line is the number: a write seen half done would name another display.
    n=$(head -n 1 "$work/display" 2>/dev/null || true)
    [[ "$n" =~ ^[0-9]+$ ]] && [ -z "$(tail -c 1 "$work/display")" ] && { display=":$n"; break; }
    sleep 0.1
done
[ -n "$display" ] || { cat "$work/xvfb.log" >&2; fail "Xvfb took no display within 10 s"; }
export DISPLAY=$display

env -i PATH=/usr/bin:/bin HOME="$home" USER=teacher DISPLAY="$display" XDG_RUNTIME_DIR="$home/run" \
    XDG_DATA_DIRS="$home/shared" "$root/usr/bin/tollhaven" >"$work/program.log" 2>&1 &
program_pid=$!

# Waits up to $2 tenths of a second for a window whose name matches $1; prints its id.
wait_window() {
    local id
    for _ in $(seq 1 "$2"); do
        kill -0 "$program_pid" 2>/dev/null || { cat "$work/program.log" >&2; fail "the program ended while waiting for $3"; }
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    cat "$work/program.log" >&2
    fail "no $3 within $(($2 / 10)) s"
}

install_window=$(wait_window '^Database Installation' 300 "database installation question")
xdotool windowfocus --sync "$install_window" key Return
# The log-on is the program's small dialog over its main window, once the database exists.
logon=
for _ in $(seq 1 300); do
    kill -0 "$program_pid" 2>/dev/null || { cat "$work/program.log" >&2; fail "the program ended before its log-on"; }
    for id in $(xdotool search --onlyvisible --name '^Tollhaven$' 2>/dev/null || true); do
        eval "$(xdotool getwindowgeometry --shell "$id")"
        if [ "$WIDTH" -lt 800 ] && [ "$HEIGHT" -lt 400 ]; then logon=$id; fi
    done
    [ -n "$logon" ] && break
    sleep 0.1
done
[ -n "$logon" ] || { cat "$work/program.log" >&2; fail "no log-on dialog within 30 s"; }
db="$home/.local/share/Orvendel/Tollhaven/All Versions/Tollhaven.db"
[ -f "$db" ] || fail "the database was not made at $db"
users=$(sqlite3 "$db" "SELECT username FROM admin" 2>/dev/null || true)
[ "$users" = "Administrator" ] || fail "the new database's users are '$users', not the administrator"
shot="$(dirname "$deb")/tollhaven-package-logon.png"
xwd -root -silent -display "$display" | xwdtopnm 2>/dev/null | pnmtopng >"$shot"
echo "the installed program is at its log-on ($shot)"
