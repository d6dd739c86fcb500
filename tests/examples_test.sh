#!/usr/bin/env bash
# The example node directory (examples/) is one a sysop can copy and play in at once: each drop
# file has the lines and line ends a BBS package writes, the self-check says a visit would start,
# a visit on a pseudo-terminal shows the screens and writes the record back, and Synchronet's
# installer entry starts the door by its full path.
#
#   tests/examples_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src=$1
door=$2/vkarena
examples=$src/examples
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# drop file | lines | line end | the caller and the line the self-check reads in it
cases=(
  "DOOR.SYS|52|crlf|Ilse Marrow|38400 bit/s, 60 minutes, port COM2"
  "DOOR32.SYS|11|crlf|Kestrel|38400 bit/s, 60 minutes, comm type 2, handle 5"
  "CHAIN.TXT|30|lf|KESTREL|38400 bit/s, 60 minutes, port COM2"
  "DORINFO1.DEF|13|crlf|ILSE MARROW|38400 bit/s, 60 minutes, port COM2"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name lines ends caller said <<<"$c"
  file=$examples/$name
  [ -f "$file" ] || { fail "$name is missing"; continue; }
  got=$(wc -l <"$file")
  [ "$got" -eq "$lines" ] || fail "$name has $got lines, not $lines"
  crs=$(tr -cd '\r' <"$file" | wc -c)
  if [ "$ends" = crlf ]; then
    [ "$crs" -eq "$lines" ] || fail "$name: $crs of its $lines lines end in CR LF"
  else
    [ "$crs" -eq 0 ] || fail "$name: LF line ends expected, $crs CRs found"
  fi
  [ "$(tail -c 1 "$file" | od -An -c | tr -d ' ')" = '\n' ] || fail "$name does not end with a line end"

  node=$work/${name%.*}
  cp -r "$examples" "$node"
  cp "$src"/screens/*.ans "$node"/
  check=$(cd "$node" && "$door" --check --stdio "$name" </dev/null)
  check=${check//$'\n'"             "/ }  # a long item goes on under its text: one line again
  grep -qF "$name: caller \"$caller\", $said" <<<"$check" || fail "$name: the self-check does not read \"$caller\", $said: $check"
  grep -q '^verdict  *a visit would start$' <<<"$check" || fail "$name: $check"

  # A visit on a pseudo-terminal: the first screen, a key, the arena, Q, the record written back.
  python3 - "$door" "$node" "$name" <<'PY' || fail "$name: a visit with --stdio"
import os, select, subprocess, sys, time
door, node, name = sys.argv[1:4]
caller, line = os.openpty()
before = os.stat(os.path.join(node, "node3.def")).st_mtime_ns
os.utime(os.path.join(node, "node3.def"), ns=(0, 0))
proc = subprocess.Popen([door, "--stdio", name], cwd=node, stdin=line, stdout=line,
                        stderr=subprocess.DEVNULL, start_new_session=True)
os.close(line)
def read_until(text, seconds=10):
    seen, end = b"", time.time() + seconds
    while text not in seen and time.time() < end:
        if select.select([caller], [], [], 0.05)[0]:
            try:
                seen += os.read(caller, 65536)
            except OSError:
                break
    return seen
seen = read_until(b"Press A Key")
assert b"Press A Key" in seen, "no pause prompt: %r" % seen[-200:]
assert b"NOT Found" not in seen, "a screen was not found"
os.write(caller, b" ")
assert b"flee" in read_until(b"flee"), "no arena screen"
os.write(caller, b"q")
assert proc.wait(timeout=10) == 0, "exit status"
assert os.stat(os.path.join(node, "node3.def")).st_mtime_ns != 0, "the record was not written back"
assert not os.path.exists(os.path.join(node, "DEBUG.MUL")), open(os.path.join(node, "DEBUG.MUL")).read()
PY
done

# The self-check names the line as a visit would take it: standard input and output once when
# they are one socket, as a BBS hands them over, each for itself when they differ.
node=$work/DOOR
python3 - "$door" "$node" <<'PY' || fail "the self-check's line with --stdio"
import socket, subprocess, sys
door, node = sys.argv[1:3]
ours, theirs = socket.socketpair()
subprocess.run([door, "--check", "--stdio", "DOOR.SYS"], cwd=node, stdin=theirs, stdout=theirs, timeout=10)
theirs.close()
seen = b""
while chunk := ours.recv(65536):
    seen += chunk
want = b"\nline         standard input and output: a connected stream socket\n"
assert want in seen, seen.decode(errors="replace")
apart = subprocess.run([door, "--check", "--stdio", "DOOR.SYS"], cwd=node, stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, timeout=10).stdout.replace(b"\n" + b" " * 13, b" ")
want = b"\nline         standard input: a device that is no terminal; standard output: a pipe\n"
assert want in apart, apart.decode(errors="replace")
PY

# Synchronet's installer entry: the door by its full path, on Intercept I/O, the drop file %f,
# one node directory for each node, and a command line Synchronet's installer takes (63 at most).
ini=$examples/install-xtrn.ini
cmd=$(sed -n 's/^cmd *= *//p' "$ini")
grep -q '^\[prog:VKARENA\]$' "$ini" || fail "install-xtrn.ini has no [prog:VKARENA]"
[[ "$cmd" == "/usr/games/vkarena --stdio --dir "*%#*" %f" ]] || fail "install-xtrn.ini cmd: $cmd"
[ "${#cmd}" -le 63 ] || fail "install-xtrn.ini cmd is ${#cmd} characters long: $cmd"
settings=$(sed -n 's/^settings *= *//p' "$ini")
for bit in XTRN_NATIVE XTRN_STDIO XTRN_MULTIUSER; do
  grep -qw "$bit" <<<"$settings" || fail "install-xtrn.ini settings lack $bit: $settings"
done
[ "$(sed -n 's/^type *= *//p' "$ini")" = XTRN_DOOR32 ] || fail "install-xtrn.ini: the drop file type is not XTRN_DOOR32"

[ "$failures" -eq 0 ] || exit 1
echo "the example node: four drop files as packages write them, each a visit that starts and plays"
