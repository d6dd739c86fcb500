#!/usr/bin/env bash
# The door alone builds where only a compiler, CMake and make are installed. CMake is made to look
# for what it finds in an empty root, so GoogleTest and libvterm are as good as absent; the same
# root then must fail a configuration with the tests, or it would hide nothing.
#
#   tests/fresh_build_test.sh SOURCE_DIR WORK_DIR
set -euo pipefail
src=$1
work=$2
rm -rf "$work"
mkdir -p "$work/root/usr/include" "$work/root/usr/lib"
hide=(-DCMAKE_FIND_ROOT_PATH="$work/root" -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY
      -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY
      -DCMAKE_BUILD_TYPE=Debug)

cmake -S "$src" -B "$work/door" "${hide[@]}" >"$work/door.log" 2>&1 || { cat "$work/door.log"; exit 1; }
cmake --build "$work/door" --target vkarena -j "$(nproc)" >>"$work/door.log" 2>&1 || { cat "$work/door.log"; exit 1; }
"$work/door/vkarena" --version

if cmake -S "$src" -B "$work/tests" "${hide[@]}" -DVK_TESTS=ON >"$work/tests.log" 2>&1; then
  echo "the hidden root hid nothing: a configuration with the tests passed" >&2
  exit 1
fi
grep -q -i -e gtest -e vterm "$work/tests.log" || { cat "$work/tests.log"; exit 1; }
rm -rf "$work"
echo "the door builds without GoogleTest and libvterm"
