#!/usr/bin/env bash
# A tree gives the same door with the tests as without: CMake compiles the door's sources with
# the same commands and links the door the same way whether VK_TESTS is on or off, so that a
# make test never changes the door a later make leaves in the same tree.
#
#   tests/same_door_test.sh SOURCE_DIR WORK_DIR [CMAKE_ARGUMENTS...]
set -euo pipefail
src=$1
work=$2
shift 2
rm -rf "$work"
mkdir -p "$work"

# The door's compile commands (every source but the tests') and its link command, with the
# tree's own path taken out.
doorCommands() {
  local tree=$1
  grep -h '"command":' "$tree/compile_commands.json" | grep -F -e " -c $src/src/" | grep -v '_test\.cc"' |
    sed "s|$tree|TREE|g" | sort
  echo "link: $(sed "s|$tree|TREE|g" "$tree/CMakeFiles/vkarena.dir/link.txt")"
}

for tests in OFF ON; do
  cmake -S "$src" -B "$work/$tests" -DVK_TESTS=$tests "$@" >"$work/$tests.log" 2>&1 ||
    { cat "$work/$tests.log"; exit 1; }
  doorCommands "$work/$tests" >"$work/$tests.door"
done
[ "$(grep -c -F -e ' -c ' "$work/OFF.door")" -gt 10 ] || { echo "no compile commands found"; cat "$work/OFF.door"; exit 1; }
if ! diff -u "$work/OFF.door" "$work/ON.door"; then
  echo "the door is built otherwise with the tests than without" >&2
  exit 1
fi
rm -rf "$work"
echo "the door is built alike with and without the tests"
