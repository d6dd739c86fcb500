#!/usr/bin/env bash
# make install and make uninstall (tools/install, tools/uninstall) on a built tree, staged with
# DESTDIR: the installation holds the door, the screens, the manual page, the guide and every
# example; the uninstallation takes all of it away and the directories it made, keeps what was
# there before, and touches nothing when asked for another PREFIX or DESTDIR.
#
#   tests/install_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"; rm -f "$build/install-record.txt"' EXIT
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
install() { "$src/tools/install" "$build" "$1" >"$work/install.log" 2>&1 || { fail "install into $1"; cat "$work/install.log"; }; }
uninstall() { "$src/tools/uninstall" "$build" "$@" >"$work/uninstall.log" 2>&1; }

# A staging root that is not there yet: after the uninstallation it is not there again.
root=$work/fresh/root
install "$root"
for f in bin/vkarena share/vkarena/vkarena1.ans share/vkarena/uwon.ans share/vkarena/node3.def \
         share/man/man6/vkarena.6 share/doc/vkarena/sysop-guide.md share/doc/vkarena/LICENSE; do
  [ -f "$root$prefix/$f" ] || fail "not installed: $prefix/$f"
done
for f in "$src"/examples/*; do
  cmp -s "$f" "$root$prefix/share/doc/vkarena/examples/$(basename "$f")" || fail "example not installed: $(basename "$f")"
done

# The manual page names the door where this installation puts it, whatever the prefix.
cmake -S "$src" -B "$work/elsewhere" -DCMAKE_INSTALL_PREFIX=/opt/bbs >/dev/null 2>&1 ||
  fail "a tree with the prefix /opt/bbs cannot be configured"
page=$(MANWIDTH=200 man -l "$work/elsewhere/vkarena.6" 2>/dev/null)
grep -q "/opt/bbs/bin/vkarena in this installation" <<<"$page" ||
  fail "the manual page of an installation under /opt/bbs does not name /opt/bbs/bin/vkarena"
grep -n "/usr/local/" <<<"$page" && fail "the manual page of an installation under /opt/bbs names a path in /usr/local"

# Another DESTDIR or PREFIX than the installation's: refused, nothing removed.
before=$(find "$root" | sort)
uninstall "$prefix" "$work/elsewhere" && fail "an uninstall into another DESTDIR went ahead"
uninstall /opt/other "$root" && fail "an uninstall for another PREFIX went ahead"
[ "$(find "$root" | sort)" = "$before" ] || fail "a refused uninstall removed something"
grep -q "make uninstall PREFIX=$prefix DESTDIR=$root" "$work/uninstall.log" || fail "the refusal names no command: $(cat "$work/uninstall.log")"

uninstall "$prefix" "$root" || fail "uninstall: $(cat "$work/uninstall.log")"
[ ! -e "$root" ] || fail "left behind: $(find "$root")"
[ ! -e "$work/fresh" ] || [ -z "$(ls -A "$work/fresh")" ] || fail "left behind in $work/fresh"
uninstall "$prefix" "$root" || fail "a second uninstall failed"
grep -q "nothing to take away" "$work/uninstall.log" || fail "a second uninstall: $(cat "$work/uninstall.log")"

# A root that holds other files where the door goes, and an empty directory it uses; and a
# file put into the door's own directory after the installation: all of them stay.
root=$work/shared/root
mkdir -p "$root$prefix/bin" "$root$prefix/share/doc/other" "$root$prefix/share/man/man6"
touch "$root$prefix/bin/other" "$root$prefix/share/doc/other/README"
install "$root"
touch "$root$prefix/share/doc/vkarena/notes"
uninstall "$prefix" "$root" || fail "uninstall: $(cat "$work/uninstall.log")"
files=$(cd "$root" && find . -type f | sort | tr '\n' ' ')
p=./${prefix#/}
[ "$files" = "$p/bin/other $p/share/doc/other/README $p/share/doc/vkarena/notes " ] || fail "files after the uninstall: $files"
[ -d "$root$prefix/share/man/man6" ] || fail "an empty directory that was there before is gone"
grep -q "kept $root$prefix/share/doc/vkarena" "$work/uninstall.log" || fail "no word of the directory kept: $(cat "$work/uninstall.log")"
left=$(cd "$root" && find . -path '*vkarena*' ! -path '*/doc/vkarena' ! -path '*/doc/vkarena/notes')
[ -z "$left" ] || fail "vkarena left behind: $left"
[ -d "$root$prefix/share/doc" ] || fail "a directory that was there before is gone"

[ "$failures" -eq 0 ] || exit 1
echo "installed and uninstalled: nothing left, nothing else touched"
