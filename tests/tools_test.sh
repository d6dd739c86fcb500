#!/usr/bin/env bash
# The tools behind make, each with stand-ins for what it runs:
#   tools/run-tests  its last line counts the tests, the script tests and the fuzzers together
#                    ("N passed, M failed"), and its status is a failure's; off a terminal the
#                    progress is a count;
#   tools/deb-check  leaves a vkarena package it finds installed alone unless FORCE=1, and then
#                    only with a copy of it, which it puts back even when the check fails;
#   tools/play       names the reward total only after a duel that was played;
#   tools/wine-start starts a test program again only when Wine let it fall before it ran.
#
#   tests/tools_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src=$1
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# [SECTION] tools/run-tests
# A test tree CTest runs without CMake: N passing and M failing tests.
testTree() {
  local dir=$1 pass=$2 failing=$3 skipping=${4:-0} i
  mkdir -p "$dir"
  : >"$dir/CTestTestfile.cmake"
  for ((i = 1; i <= pass; i++)); do echo "add_test(Pass.$i \"true\")" >>"$dir/CTestTestfile.cmake"; done
  for ((i = 1; i <= failing; i++)); do echo "add_test(Fail.$i \"false\")" >>"$dir/CTestTestfile.cmake"; done
  for ((i = 1; i <= skipping; i++)); do
    echo "add_test(Skip.$i \"sh\" \"-c\" \"exit 77\")" >>"$dir/CTestTestfile.cmake"
    echo "set_tests_properties(Skip.$i PROPERTIES SKIP_RETURN_CODE 77)" >>"$dir/CTestTestfile.cmake"
  done
}
# Stand-in fuzzers in build-fuzz/ under the directory run-tests runs in: fuzz_good finds
# nothing, fuzz_bad leaves a crash behind as libFuzzer does.
fuzzers=$work/fuzzers
mkdir -p "$fuzzers/build-fuzz"
for f in good bad; do
  cat >"$fuzzers/build-fuzz/fuzz_$f" <<EOF
#!/bin/sh
for a in "\$@"; do case "\$a" in -artifact_prefix=*) prefix=\${a#-artifact_prefix=} ;; esac; done
echo "Done 1000 runs in 1 second(s)"
[ "$f" = good ] || { echo ERROR > "\${prefix}crash-0"; exit 1; }
EOF
  chmod +x "$fuzzers/build-fuzz/fuzz_$f"
done
printf '#!/bin/sh\nexit 0\n' >"$work/passes.sh"
printf '#!/bin/sh\necho "the reason it failed"\nexit 1\n' >"$work/fails.sh"
chmod +x "$work/passes.sh" "$work/fails.sh"

# passing | failing | skipped tests | run-tests arguments after the tree | the last line | status
cases=(
  "3|0|0||3 passed, 0 failed|0"
  "25|2|0||25 passed, 2 failed|1"
  "4|0|0|--script $work/passes.sh --script $work/fails.sh|5 passed, 1 failed|1"
  "2|1|0|--script $work/passes.sh --fuzz fuzz_good fuzz_bad|4 passed, 2 failed|1"
  "5|0|0|--fuzz fuzz_good|6 passed, 0 failed|0"
  "2|0|1|--fuzz fuzz_good|3 passed, 0 failed, 1 skipped|0"
)
n=0
for c in "${cases[@]}"; do
  IFS='|' read -r pass failing skipping args want wantStatus <<<"$c"
  n=$((n + 1))
  testTree "$work/tree$n" "$pass" "$failing" "$skipping"
  # shellcheck disable=SC2086
  (cd "$fuzzers" && rm -f build-fuzz/*-crash-* && "$src/tools/run-tests" "$work/tree$n" $args) >"$work/run$n.log" 2>&1
  status=$?
  last=$(tail -n 1 "$work/run$n.log")
  [ "$last" = "$want" ] || fail "run-tests $pass/$failing $args: last line \"$last\", not \"$want\""
  [ "$status" -eq "$wantStatus" ] || fail "run-tests $pass/$failing $args: status $status, not $wantStatus"
done
# Off a terminal the progress is a count, and a failing script's output is shown.
grep -q '^tests 27/27$' "$work/run2.log" || fail "no progress count off a terminal: $(head -5 "$work/run2.log")"
grep -q '^tests 3/27$' "$work/run2.log" || fail "no count on the way: $(head -5 "$work/run2.log")"
grep -q 'the reason it failed' "$work/run3.log" || fail "a failing script's output is not shown"

# [SECTION] tools/deb-check
# Stand-ins for dpkg-query (a vkarena package of version 0.9 installed, or none), apt-get (each
# call logged; installing the new package fails when asked to), sudo, and dpkg-repack (none
# here).
stubs=$work/stubs
mkdir -p "$stubs" "$work/debs" "$work/archives"
: >"$work/debs/vkarena_1.1.0_amd64.deb"
cat >"$stubs/dpkg-query" <<'EOF'
#!/bin/sh
if [ -n "$EARLIER" ]; then printf 'installed %s amd64\n' "$EARLIER"; else exit 1; fi
EOF
cat >"$stubs/apt-get" <<'EOF'
#!/bin/sh
echo "apt-get $*" >>"$APT_LOG"
case "$*" in
  *download*) exit 1 ;;
  *install*vkarena_1.1.0_amd64.deb*) [ -z "$INSTALL_FAILS" ] ;;
esac
EOF
# A user that is not root goes through sudo: here it only runs the command, as root would.
printf '#!/bin/sh\nexec "$@"\n' >"$stubs/sudo"
chmod +x "$stubs/dpkg-query" "$stubs/apt-get" "$stubs/sudo"
debCheck() {  # EARLIER FORCE COPY INSTALL_FAILS
  : >"$work/apt.log"
  rm -f "$work/archives"/*
  [ "$3" = copy ] && : >"$work/archives/vkarena_0.9_amd64.deb"
  (cd "$src" && PATH="$stubs:/usr/bin:/bin" EARLIER=$1 FORCE=$2 INSTALL_FAILS=$4 APT_LOG=$work/apt.log \
     VK_APT_ARCHIVES=$work/archives tools/deb-check "$work/debs") >"$work/deb-check.log" 2>&1
}
debCheck 0.9 "" none ""
[ $? -ne 0 ] || fail "deb-check went ahead over an installed vkarena"
[ ! -s "$work/apt.log" ] || fail "deb-check touched the installed vkarena: $(cat "$work/apt.log")"
grep -q 'FORCE=1' "$work/deb-check.log" || fail "the refusal does not say how to go ahead: $(cat "$work/deb-check.log")"

debCheck 0.9 1 none ""
[ $? -ne 0 ] || fail "deb-check FORCE=1 went ahead without a copy of the installed vkarena"
grep -q 'install\|remove' "$work/apt.log" && fail "deb-check FORCE=1 without a copy touched the installed vkarena: $(cat "$work/apt.log")"

debCheck 0.9 1 copy fails
[ $? -ne 0 ] || fail "deb-check passed though the new package did not install"
grep -q "apt-get remove -y -qq vkarena" "$work/apt.log" || fail "the installed vkarena was not made way for: $(cat "$work/apt.log")"
last=$(tail -n 1 "$work/apt.log")
[[ "$last" == *install*vkarena_0.9_amd64.deb ]] || fail "the earlier vkarena was not put back last: $(cat "$work/apt.log")"

debCheck "" "" none ""
grep -q "install -y -qq .*vkarena_1.1.0_amd64.deb" "$work/apt.log" || fail "deb-check did not install on a machine without vkarena: $(cat "$work/deb-check.log")"

# [SECTION] tools/play
# Stand-in doors: one that ends before the duel, one that plays and writes a reward back.
printf '#!/bin/sh\necho "vkarena: node.dat not found" >&2\n' >"$work/door-ends"
cat >"$work/door-plays" <<'EOF'
#!/bin/sh
sed '10s/.*/ 4000 /' node3.def > node3.new && mv node3.new node3.def
EOF
chmod +x "$work/door-ends" "$work/door-plays"
out=$("$src/tools/play" "$work/door-ends" "$work/play1" 2>/dev/null)
grep -q 'reward' <<<"$out" && fail "play names a reward total after a game that did not start: $out"
grep -q 'did not start' <<<"$out" || fail "play does not say the game did not start: $out"
out=$("$src/tools/play" "$work/door-plays" "$work/play2" 2>/dev/null)
grep -q 'its reward total is now 4000\.$' <<<"$out" || fail "play after a duel: $out"
[ -f "$work/play2/vkarena1.ans" ] || fail "play copies no screens into its folder"

# [SECTION] tools/wine-start
# A program that Wine let fall before it wrote anything is started again, at most three times in
# all; one that wrote anything keeps its own status and output, a failure included.
flag=$work/started-once
out=$("$src/tools/wine-start" sh -c "[ -e '$flag' ] || { touch '$flag'; exit 1; }; echo ran; exit 3" 2>/dev/null)
status=$?
[ "$out" = ran ] && [ "$status" -eq 3 ] || fail "wine-start after one start that fell: status $status, output '$out'"
out=$("$src/tools/wine-start" sh -c 'echo crashed; exit 5' 2>&1)
status=$?
[ "$out" = crashed ] && [ "$status" -eq 5 ] || fail "wine-start changed a program's own failure: status $status, output '$out'"
tries=$("$src/tools/wine-start" sh -c 'exit 4' 2>&1 >/dev/null | grep -c 'start [0-9] of 3')
"$src/tools/wine-start" sh -c 'exit 4' 2>/dev/null
status=$?
[ "$tries" -eq 3 ] && [ "$status" -eq 4 ] || fail "wine-start on a program that never runs: $tries starts, status $status"

[ "$failures" -eq 0 ] || exit 1
echo "run-tests counts everything in its last line, deb-check leaves an installed vkarena alone, play names only a played reward, wine-start starts again only what Wine let fall"
