#!/usr/bin/env bash
# talverne-headless end to end: snapshots, exit codes 0, 2 and 3.
# Usage: headless_runner.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build="$(cd "$1" && pwd)"
runner="$build/talverne-headless"
[ -x "$runner" ] || { echo "no $runner"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }

# A snap first shows the title; the key the title leaves opens the menu.
printf '# the title, then the File drop-down\nsnap Enter snap\n' > open.keys
"$runner" --keys open.keys --snap snaps 2>err.txt
rc=$?
[ "$rc" -eq 3 ] || fail "script end: exit $rc, expected 3"
grep -q "TALVERNE" snaps/001.txt || fail "001.txt has no title"
grep -q "Version 4.04" snaps/001.txt || fail "001.txt has no version line"
grep -q "│ Open" snaps/002.txt || fail "002.txt has no open File drop-down"
[ -f snaps/final.txt ] && [ -f snaps/final.attr ] || fail "no final snapshot"
[ "$(wc -l < snaps/001.txt)" -eq 25 ] || fail "001.txt is not 25 lines"
awk 'length($0) != 160 || $0 !~ /^[0-9A-F]+$/ { bad = 1 } END { exit bad }' snaps/001.attr ||
  fail "001.attr is not 25 lines of 160 hex digits"

# A warning from the menu: S domain with nothing designed.
printf 'c s snap Esc Esc Alt-F q\n' > warn.keys
"$runner" --keys warn.keys --snap warn 2>err.txt
rc=$?
[ "$rc" -eq 0 ] || fail "Quit: exit $rc, expected 0"
grep -q "WARNING" warn/001.txt || fail "no warning window"
grep -q "Nothing designed yet!" warn/001.txt || fail "no warning text"

# Without --snap, snap does nothing.
"$runner" --keys warn.keys || fail "Quit without --snap"

# An unknown token stops before the program starts.
printf 'Enter\nBogus Esc\n' > bad.keys
"$runner" --keys bad.keys --snap badsnaps 2>err.txt
rc=$?
[ "$rc" -eq 2 ] || fail "unknown token: exit $rc, expected 2"
grep -q "line 2: unknown token Bogus" err.txt || fail "unknown token message: $(cat err.txt)"
[ ! -e badsnaps/001.txt ] || fail "program ran despite a bad script"

"$runner" --keys missing.keys 2>err.txt
[ $? -eq 2 ] || fail "missing script file"
"$runner" 2>err.txt
[ $? -eq 2 ] || fail "no arguments"
# Scripts and snapshot folders that cannot serve: one line on standard error, exit 2.
expect_refusal() {
  local what="$1" pattern="$2"; shift 2
  "$@" 2>err.txt >/dev/null
  local rc=$?
  [ "$rc" -eq 2 ] || fail "$what: exit $rc, expected 2"
  [ "$(wc -l < err.txt)" -eq 1 ] || fail "$what: not one line: $(head -c 300 err.txt)"
  grep -q "$pattern" err.txt || fail "$what: message $(head -c 300 err.txt)"
}
mkdir folder.keys
expect_refusal "a directory as script" "key script folder.keys is a directory" "$runner" --keys folder.keys
expect_refusal "an endless script" "key script /dev/zero is longer than 64 MB" "$runner" --keys /dev/zero
head -c 50000000 /dev/zero | tr '\0' x > huge.keys
expect_refusal "a 50 MB token" "line 1: unknown token x\{80\}\.\.\.$" "$runner" --keys huge.keys
# Snapshots past the file-size limit fail as on a full disk, not by SIGXFSZ.
expect_refusal "a snapshot that cannot be written" "snapshot failed" bash -c "ulimit -f 1; exec '$runner' --keys open.keys --snap limited"
# A folder the user may not write in (root may: then as nobody, where setpriv can).
mkdir locked && chmod 555 locked && chmod 755 "$work" && chmod 644 open.keys
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  if setpriv --reuid 65534 --regid 65534 --clear-groups true 2>/dev/null; then
    as_user=(setpriv --reuid 65534 --regid 65534 --clear-groups)
  else
    as_user=(skip)
  fi
fi
if [ "${as_user[0]:-}" = skip ]; then
  echo "setpriv cannot drop to an unprivileged user here: unwritable snapshot folder not checked"
else
  expect_refusal "an unwritable snapshot folder" "cannot write in snapshot directory locked: Permission denied" \
    "${as_user[@]}" "$runner" --keys open.keys --snap locked
fi
echo "headless runner: ok"
