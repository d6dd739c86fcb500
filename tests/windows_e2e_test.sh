#!/usr/bin/env bash
# The Windows door end to end under Wine, against the Linux door: a BBS of the tests' own
# (vk_door_launcher.exe) takes the caller's TCP connection from this side and hands the socket
# down as DOOR32.SYS says; the caller plays a whole game to a win, and receives byte for byte
# what the Linux door sends in the same game on the same kind of line (but for the hit points'
# colours, which the game draws at random), and the records are written back alike. Then a
# second caller hangs up in the middle of the fight: the door ends at once, with status 0. The
# same over a serial line: DOOR.SYS names COM2, which is a pseudo-terminal (Wine's
# dosdevices/com2, a COM2 link in the node directory for the Linux door), the caller on its
# master side; there the hang-up is the line going away. The same with COM2's handle handed down
# in DOOR32.SYS (comm type 1), opened by the tests' BBS for synchronous and for overlapped use.
# The same with --stdio on pipes, where the hang-up is the end of standard input. Before all
# that, the package's folder: a node without screens takes the ones beside the door. Last the
# sysop's console: the door in local mode in a terminal (tmux) of 80 x 25 shows the same
# screens as the Linux door there,
# takes the arrow keys, and ends with status 0 on Ctrl-C; in a terminal of 100 x 30 it shows the
# first screen as in 80 x 25, and ends the same way.
#
#   tests/windows_e2e_test.sh SOURCE_DIR WINDOWS_BUILD_DIR LINUX_DOOR
#
# WINEPREFIX and the rest of Wine's settings come from the caller (tools/windows-tests).
set -uo pipefail
src=$1
build=$2
linuxDoor=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for n in linux windows hangup serial-linux serial-windows serial-hangup pipes-linux pipes-windows pipes-hangup \
    local-linux local-windows local-other; do
  mkdir -p "$work/$n"
  cp "$src"/screens/*.ans "$src"/examples/node.dat "$src"/examples/node3.def "$work/$n/"
done

# The package's folder, wherever the sysop unzips it and whatever it is called: a node that holds
# no screens gets the ones beside the door, as the self-check says. The node's directory is on
# drive C: and the drop file elsewhere, named as BBSes name them: by its whole path, and from the
# root of the drive the door starts on, which is another drive than the node's.
packageStatus=0
case $(basename "$build") in *win64*) wineProgram=/usr/lib/wine/wine64 ;; *) wineProgram=/usr/lib/wine/wine ;; esac
bareName=vkarena-bare-$$
# A folder whose name the code page may not hold (its short name then), as a user's folder may be.
package="$work/package-Жанна"
mkdir -p "$work/unzipped" "$work/drop" "$WINEPREFIX/drive_c/$bareName"
trap 'rm -rf "$work" "$WINEPREFIX/drive_c/$bareName"' EXIT
unzip -q "$build"/vkarena-*.zip -d "$work/unzipped" && mv "$work/unzipped/vkarena" "$package" ||
  { echo "FAILED: the package does not unzip to one folder vkarena"; packageStatus=1; mkdir -p "$package"; }
# Its texts read well in Notepad: Windows' line ends, and the guide as a .txt beside the Markdown.
for text in README.txt LICENSE.txt; do
  lines=$(tr -cd '\n' <"$package/$text" 2>/dev/null | wc -c)
  if [ "$lines" -eq 0 ] || [ "$lines" != "$(grep -c $'\r$' "$package/$text")" ]; then
    echo "FAILED: the package's $text is missing, or has lines not ended by CR LF"
    packageStatus=1
  fi
done
cmp -s <(tr -d '\r' <"$package/README.txt") "$src/docs/sysop-guide.md" ||
  { echo "FAILED: the package's README.txt is not the sysop's guide"; packageStatus=1; }
cp "$src"/examples/node.dat "$src"/examples/node3.def "$WINEPREFIX/drive_c/$bareName/"
cp "$src"/examples/DOOR.SYS "$work/drop/"
drop="${work//\//\\}\\drop"
for named in "Z:$drop\\door.sys" "$drop\\door.sys"; do
  check=$(cd "$package" && "$wineProgram" vkarena.exe --check --dir "C:\\$bareName" "$named" 2>/dev/null |
          tr -d '\r')
  check=${check//$'\n'"             "/ }  # a long item goes on under its text: one line again
  installed=$(grep -c '^screen .*: the installed one, .*\\screens' <<<"$check")
  if [ "$installed" = 4 ] && grep -q '^drop file    DOOR.SYS: caller "Ilse Marrow"' <<<"$check"; then
    echo "a node without screens takes the four beside the door, wherever its folder is, and the"
    echo "  drop file named $named is read from there"
  else
    echo "FAILED: a node without screens did not take the four beside the door, or the drop file"
    echo "  named $named was not read from there:"
    echo "$check"
    packageStatus=1
  fi
done

python3 - "$linuxDoor" "$build" "$work" "$src" <<'PY'
import os, re, select, shutil, socket, subprocess, sys, time, tty

linux_door, build, work, src = sys.argv[1:5]
wine = ["/usr/lib/wine/wine64" if "win64" in os.path.basename(build) else "/usr/lib/wine/wine"]
BANNER = b"\xb0\xb1\xb2\xdb Press A Key \xdb\xb2\xb1\xb0"
failures = []

class Caller:
    # On a socket, or on the far end of a serial line (a pseudo-terminal's master, `fd`).
    def __init__(self, sock=None, fd=None):
        self.sock, self.fd, self.received, self.mark = sock, fd, b"", 0
        if sock:
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    def fileno(self):
        return self.sock.fileno() if self.sock else self.fd
    def recv(self):
        try:
            return self.sock.recv(65536) if self.sock else os.read(self.fd, 65536)
        except OSError:
            return b""
    def pump(self, seconds):
        end = time.time() + seconds
        while True:
            left = end - time.time()
            if left <= 0 or not select.select([self], [], [], left)[0]:
                return
            data = self.recv()
            if not data:
                return
            self.received += data
    def wait_for(self, text, seconds=10):
        end = time.time() + seconds
        while time.time() < end:
            at = self.received.find(text, self.mark)
            if at >= 0:
                self.mark = at + len(text)
                return True
            self.pump(0.02)
        return False
    def press(self, keys):
        if self.sock:
            self.sock.sendall(keys)
        else:
            os.write(self.fd, keys)
    def enter_arena(self):
        if not self.wait_for(BANNER): return False
        self.press(b" ")
        return self.wait_for(b"\x1b[0;37m flee") and self.wait_for(b"\x1b[17;61H")
    def pass_(self, key):
        # One pass of the fight: the key, then the opponent's hit points drawn, or a new screen.
        self.press(key)
        end = time.time() + 10
        while time.time() < end:
            hp = self.received.find(b"\x1b[22;50H", self.mark)
            if hp >= 0:
                self.pump(0.005)
                self.mark = hp + 1
                return True
            if self.received.find(b"\x1b[2J", self.mark) >= 0:
                return False
            self.pump(0.02)
        return False
    def win(self):
        on = self.pass_(b"x")
        for _ in range(12):
            if on: on = self.pass_(b"4")
        for _ in range(150):
            if on: on = self.pass_(b"a")
        if on or not self.wait_for(b"1000 points of glory"):
            return False
        for _ in range(2):
            if not self.wait_for(BANNER, 3): break
            self.press(b" ")
        return True
    def rest(self, seconds=10):
        # Everything up to the door's end of the connection.
        end = time.time() + seconds
        while time.time() < end:
            if not select.select([self], [], [], 0.1)[0]:
                continue
            data = self.recv()
            if not data:
                return True
            self.received += data
        return False

def connected_pair():
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    caller = socket.create_connection(listener.getsockname())
    door, _ = listener.accept()
    listener.close()
    return caller, door

def drop_file(node, handle):
    with open(os.path.join(node, "DOOR32.SYS"), "wb") as f:
        f.write(b"2\r\n%d\r\n38400\r\nLauncher BBS 1.0\r\n42\r\nIlse Marrow\r\nKestrel\r\n30\r\n60\r\n1\r\n1\r\n" % handle)

def linux_game():
    node = os.path.join(work, "linux")
    caller_sock, door_sock = connected_pair()
    drop_file(node, door_sock.fileno())
    door = subprocess.Popen([linux_door, "DOOR32.SYS"], cwd=node, pass_fds=(door_sock.fileno(),),
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    caller = Caller(caller_sock)
    ok = caller.enter_arena() and caller.win()
    status = door.wait(10)
    door_sock.close()  # the BBS's copy: the connection ends
    caller.rest()
    return ok, status, caller.received

class Launcher:
    def __init__(self, node):
        self.proc = subprocess.Popen(wine + [os.path.join(build, "vk_door_launcher.exe"), node,
                                             os.path.join(build, "vkarena.exe")],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        line = self.proc.stdout.readline().decode()
        m = re.match(r"port (\d+)", line)
        if not m:
            raise SystemExit("the launcher did not listen: %r" % line)
        self.port = int(m.group(1))
    def line(self):
        return self.proc.stdout.readline().decode().strip()

def windows_game():
    node = os.path.join(work, "windows")
    launcher = Launcher(node)
    caller = Caller(socket.create_connection(("127.0.0.1", launcher.port)))
    started = launcher.line()
    ok = started == "door started" and caller.enter_arena() and caller.win()
    ended = launcher.line()
    caller.rest()
    launcher.proc.wait(10)
    return ok, ended, caller.received

# The hit points are drawn in a colour the game draws at random: the colour's sequence is taken
# out of both streams, the rest must be the same to the byte.
def without_random_colours(stream):
    return re.sub(rb"(\x1b\[22;(?:30|50)H)(?:\x1b\[[0-9;]*m)*", rb"\1", stream)

# The status of a door that is to end now: its exit status, or what it does instead.
def door_status(door):
    try:
        return door.wait(10)
    except subprocess.TimeoutExpired:
        door.kill()
        return "still running after 10 s"

# The bytes the caller received from the Windows door against the Linux door's in the same game:
# the same but for the random colours, or a failure naming the first difference. `where` begins
# the line it prints ("over COM2 ").
def compare_bytes(where, linux_stream, windows_stream):
    a, b = without_random_colours(linux_stream), without_random_colours(windows_stream)
    if a != b:
        at = next((i for i in range(min(len(a), len(b))) if a[i] != b[i]), min(len(a), len(b)))
        failures.append("%sthe caller received other bytes from the Windows door: %d and %d bytes, the first "
                        "difference at %d: Linux %r, Windows %r"
                        % (where, len(a), len(b), at, a[at - 40:at + 40], b[at - 40:at + 40]))
    else:
        print("%sthe caller received the same %d bytes from both doors" % (where, len(b)))

ok, status, linux_bytes = linux_game()
if not ok or status != 0:
    failures.append("the Linux door's game did not end in a win with status 0 (%r)" % status)
t = time.time()
ok, ended, windows_bytes = windows_game()
print("a whole game under Wine: %.1f s" % (time.time() - t))
if not ok:
    failures.append("the Windows door's game did not end in a win; received %r" % windows_bytes[-300:])
if ended != "door ended 0":
    failures.append("the Windows door ended with %r" % ended)
compare_bytes("", linux_bytes, windows_bytes)
records = [open(os.path.join(work, n, "node3.def"), "rb").read() for n in ("linux", "windows")]
if records[0] != records[1] or b"4000" not in records[1]:
    failures.append("the records differ after the win: %r and %r" % tuple(records))

# A hang-up in the middle of the fight.
launcher = Launcher(os.path.join(work, "hangup"))
caller = Caller(socket.create_connection(("127.0.0.1", launcher.port)))
launcher.line()
if not (caller.enter_arena() and caller.pass_(b"x") and caller.pass_(b"4") and caller.pass_(b"a")):
    failures.append("the second game did not reach the fight")
time.sleep(0.2)
hung_up = time.time()
caller.sock.close()
ended = launcher.line()
took = (time.time() - hung_up) * 1000
print("after the hang-up the door ended in %.0f ms (%s)" % (took, ended))
if ended != "door ended 0":
    failures.append("after the hang-up the door ended with %r" % ended)
if took > 1000:
    failures.append("the door took %.0f ms to end after the hang-up" % took)
launcher.proc.wait(10)

# [SECTION] Over a serial line

def serial_line(node, windows):
    master, slave = os.openpty()
    tty.setraw(slave)  # no echo of the caller's keys before the door has the line
    shutil.copy(os.path.join(src, "examples", "DOOR.SYS"), node)
    link = (os.path.join(os.environ["WINEPREFIX"], "dosdevices", "com2") if windows else os.path.join(node, "COM2"))
    if os.path.lexists(link):
        os.remove(link)
    os.symlink(os.ttyname(slave), link)
    return master, slave

def start_serial_door(node, windows):
    door = wine + [os.path.join(build, "vkarena.exe")] if windows else [linux_door]
    return subprocess.Popen(door + ["DOOR.SYS"], cwd=node, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)

def serial_game(windows):
    node = os.path.join(work, "serial-windows" if windows else "serial-linux")
    master, slave = serial_line(node, windows)
    door = start_serial_door(node, windows)
    caller = Caller(fd=master)
    ok = caller.enter_arena() and caller.win()
    status = door.wait(10)
    caller.pump(0.2)
    os.close(slave)
    os.close(master)
    return ok, status, caller.received

ok, status, linux_bytes = serial_game(False)
if not ok or status != 0:
    failures.append("the Linux door's game over the serial line did not end in a win with status 0 (%r)" % status)
t = time.time()
ok, status, windows_bytes = serial_game(True)
print("a whole game over COM2 under Wine: %.1f s" % (time.time() - t))
if not ok or status != 0:
    failures.append("the Windows door's game over COM2 did not end in a win with status 0 (%r); received %r"
                    % (status, windows_bytes[-300:]))
compare_bytes("over COM2 ", linux_bytes, windows_bytes)
records = [open(os.path.join(work, n, "node3.def"), "rb").read() for n in ("serial-linux", "serial-windows")]
if records[0] != records[1] or b"4000" not in records[1]:
    failures.append("the records differ after the win over COM2: %r and %r" % tuple(records))

node = os.path.join(work, "serial-hangup")
master, slave = serial_line(node, True)
door = start_serial_door(node, True)
caller = Caller(fd=master)
if not (caller.enter_arena() and caller.pass_(b"x") and caller.pass_(b"4") and caller.pass_(b"a")):
    failures.append("the game over COM2 did not reach the fight")
time.sleep(0.2)
hung_up = time.time()
os.close(slave)
os.close(master)  # the line goes
status = door_status(door)
took = (time.time() - hung_up) * 1000
print("after the line went the door ended in %.0f ms (status %s)" % (took, status))
if status != 0:
    failures.append("after the line over COM2 went the door ended with %r" % status)
if took > 1000:
    failures.append("the door took %.0f ms to end after the line over COM2 went" % took)

# [SECTION] A COM port's handle handed down in DOOR32.SYS (comm type 1)
# The BBS of the tests' own opens COM2 (a pseudo-terminal, as above) itself as a BBS opens its
# modem's port, for synchronous use as most do and for overlapped use, and hands the handle
# down in DOOR32.SYS, keeping its own copy open. The caller on the master side plays the same
# game as over COM2 and receives the same bytes as from the Linux door on its COM2 line (above);
# the record is written back alike. Then the line goes in the middle of the fight.

com2_linux_bytes = linux_bytes  # the Linux door's game over COM2, above

def com_handle_node(name):
    node = os.path.join(work, name)
    os.makedirs(node)
    for f in [os.path.join(src, "screens", n) for n in os.listdir(os.path.join(src, "screens")) if n.endswith(".ans")] + \
             [os.path.join(src, "examples", n) for n in ("node.dat", "node3.def")]:
        shutil.copy(f, node)
    return node

class ComLauncher:
    # The launcher with COM2 for the door; `said` is what it said up to the door's start.
    def __init__(self, node, overlapped):
        self.proc = subprocess.Popen(wine + [os.path.join(build, "vk_door_launcher.exe"), "--com", "2"] +
                                     (["--overlapped"] if overlapped else []) + [node, os.path.join(build, "vkarena.exe")],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.said = [self.line(10), self.line(10)]
    def started(self):
        return self.said == ["COM2 open", "door started"]
    def line(self, seconds):
        if not select.select([self.proc.stdout], [], [], seconds)[0]:
            return "nothing after %d s" % seconds
        return self.proc.stdout.readline().decode().strip()
    def end(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait(10)

for overlapped in (False, True):
    use = "overlapped" if overlapped else "synchronous"
    node = com_handle_node("com-handle-" + use)
    master, slave = serial_line(node, True)
    t = time.time()
    launcher = ComLauncher(node, overlapped)
    caller = Caller(fd=master)
    ok = launcher.started() and caller.enter_arena() and caller.win()
    ended = launcher.line(10)
    print("a whole game over COM2's handle for %s use, handed down: %.1f s (%s)" % (use, time.time() - t, ended))
    caller.pump(0.2)
    os.close(slave)
    os.close(master)
    launcher.end()
    if not ok or ended != "door ended 0":
        failures.append("the game over COM2's handle for %s use did not end in a win with status 0 (%r, %r); "
                        "received %r" % (use, launcher.said, ended, caller.received[-300:]))
    compare_bytes("over COM2's handle for %s use " % use, com2_linux_bytes, caller.received)
    records = [open(os.path.join(work, n, "node3.def"), "rb").read() for n in ("serial-linux", "com-handle-" + use)]
    if records[0] != records[1]:
        failures.append("the records differ after the win over COM2's handle for %s use: %r and %r"
                        % ((use,) + tuple(records)))

    node = com_handle_node("com-handle-hangup-" + use)
    master, slave = serial_line(node, True)
    launcher = ComLauncher(node, overlapped)
    caller = Caller(fd=master)
    if not (launcher.started() and caller.enter_arena() and caller.pass_(b"x") and caller.pass_(b"4")
            and caller.pass_(b"a")):
        failures.append("the game over COM2's handle for %s use did not reach the fight (%r)" % (use, launcher.said))
    time.sleep(0.2)
    hung_up = time.time()
    os.close(slave)
    os.close(master)  # the line goes
    ended = launcher.line(10)
    took = (time.time() - hung_up) * 1000
    launcher.end()
    print("after the line went under COM2's handle for %s use the door ended in %.0f ms (%s)" % (use, took, ended))
    if ended != "door ended 0":
        failures.append("after the line went under COM2's handle for %s use the door ended with %r" % (use, ended))
    if took > 1000:
        failures.append("the door took %.0f ms to end after the line went under COM2's handle for %s use" % (took, use))

# The BBS's port is given back as it had it: the event mask the BBS set (EV_RXCHAR | EV_ERR),
# for synchronous use and for overlapped use. Under Wine the mask is the port's, shared by every
# handle on it; a port on a pseudo-terminal has no modem lines there, so the door waits for no
# carrier and sets no mask of its own: what shows is that it puts no other back (such as 0) at
# the end. Wine keeps no DTR setting nor fAbortOnError to be looked at (GetCommState gives
# DTR_CONTROL_ENABLE and FALSE whatever was set): the unit tests look at those.
for overlapped in (False, True):
    use = "overlapped" if overlapped else "synchronous"
    node = com_handle_node("com-handle-mask-" + use)
    master, slave = serial_line(node, True)
    launcher = ComLauncher(node, overlapped)
    caller = Caller(fd=master)
    if not (launcher.started() and caller.enter_arena()):
        failures.append("the game over COM2's handle for %s use did not reach the arena (%r)" % (use, launcher.said))
    os.close(slave)
    os.close(master)  # the line goes, and the door ends
    ended, mask = launcher.line(10), launcher.line(10)
    launcher.end()
    print("after the door on COM2's handle for %s use: %s, %s" % (use, ended, mask))
    if ended != "door ended 0" or mask != "COM2 mask 81":
        failures.append("the door on COM2's handle for %s use did not give the port back with the BBS's event mask "
                        "(%r, %r)" % (use, ended, mask))

# [SECTION] --stdio on pipes

def start_pipes_door(node, windows):
    shutil.copy(os.path.join(src, "examples", "DOOR.SYS"), node)
    door = wine + [os.path.join(build, "vkarena.exe")] if windows else [linux_door]
    return subprocess.Popen(door + ["--stdio", "DOOR.SYS"], cwd=node, stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)

class PipeCaller(Caller):
    def __init__(self, door):
        Caller.__init__(self, fd=door.stdout.fileno())
        self.door = door
    def press(self, keys):
        self.door.stdin.write(keys)
        self.door.stdin.flush()

def pipes_game(windows):
    node = os.path.join(work, "pipes-windows" if windows else "pipes-linux")
    door = start_pipes_door(node, windows)
    caller = PipeCaller(door)
    ok = caller.enter_arena() and caller.win()
    status = door.wait(10)
    caller.rest()
    return ok, status, caller.received

ok, status, linux_bytes = pipes_game(False)
if not ok or status != 0:
    failures.append("the Linux door's game on pipes did not end in a win with status 0 (%r)" % status)
ok, status, windows_bytes = pipes_game(True)
if not ok or status != 0:
    failures.append("the Windows door's game on pipes did not end in a win with status 0 (%r); received %r"
                    % (status, windows_bytes[-300:]))
compare_bytes("on pipes ", linux_bytes, windows_bytes)

door = start_pipes_door(os.path.join(work, "pipes-hangup"), True)
caller = PipeCaller(door)
if not (caller.enter_arena() and caller.pass_(b"x") and caller.pass_(b"4")):
    failures.append("the game on pipes did not reach the fight")
time.sleep(0.2)
hung_up = time.time()
door.stdin.close()  # the caller's side goes
status = door_status(door)
took = (time.time() - hung_up) * 1000
print("after standard input ended the door ended in %.0f ms (status %s)" % (took, status))
if status != 0 or took > 1000:
    failures.append("after standard input ended the door ended with %r after %.0f ms" % (status, took))

# [SECTION] The sysop's console

tmux = ["tmux", "-L", "vkarena-e2e-%d" % os.getpid()]

def screen_of(session):
    return subprocess.run(tmux + ["capture-pane", "-p", "-t", session], capture_output=True, text=True).stdout

def wait_screen(session, text, seconds=15):
    end = time.time() + seconds
    while time.time() < end:
        shown = screen_of(session)
        if text in shown:
            return shown
        time.sleep(0.1)
    return None

# The screen once the door has stopped drawing on it: the same in two looks a moment apart (a
# door under Wine on a busy machine may take a while with a screen).
def settled(session, seconds=10):
    end = time.time() + seconds
    shown = screen_of(session)
    while time.time() < end:
        time.sleep(0.3)
        again = screen_of(session)
        if again == shown:
            return shown
        shown = again
    return shown

def start_local(windows, session, columns, rows):
    node = os.path.join(work, "local-" + session)
    door = " ".join(wine + [os.path.join(build, "vkarena.exe")]) if windows else linux_door
    subprocess.run(tmux + ["new-session", "-d", "-s", session, "-x", str(columns), "-y", str(rows),
                           "cd %s && %s; echo EXIT=$?; sleep 60" % (node, door)], check=True)

def local_game(windows):
    session = "windows" if windows else "linux"
    start_local(windows, session, 80, 25)
    shots = {}
    shots["first"] = wait_screen(session, "Press A Key") and settled(session)
    subprocess.run(tmux + ["send-keys", "-t", session, " "])
    shots["arena"] = wait_screen(session, "Your life") and settled(session)
    for _ in range(2):
        subprocess.run(tmux + ["send-keys", "-t", session, "Left"])
        time.sleep(0.4)
    shots["moved"] = settled(session)
    subprocess.run(tmux + ["send-keys", "-t", session, "C-c"])
    shots["end"] = wait_screen(session, "EXIT=", 10)
    return shots

def rows(shot):
    return (shot or "").split("\n")

# In a terminal of another size the door makes its console 80 x 25 (Wine takes the window's
# size, the terminal stays as it is): the first screen in the top left corner as in 80 x 25,
# nothing beside or below it, and Ctrl-C ends the door with status 0.
def other_size():
    start_local(True, "other", 100, 30)
    first = wait_screen("other", "Press A Key") and settled("other")
    subprocess.run(tmux + ["send-keys", "-t", "other", "C-c"])
    return first, wait_screen("other", "EXIT=", 10)

try:
    linux_shots = local_game(False)
    windows_shots = local_game(True)
    other_first, other_end = other_size()
finally:
    subprocess.run(tmux + ["kill-server"], capture_output=True)
for name in ("first", "arena"):
    if linux_shots[name] is None or windows_shots[name] is None:
        failures.append("the %s screen did not come on the sysop's console (Linux %s, Windows %s)"
                        % (name, linux_shots[name] is not None, windows_shots[name] is not None))
    elif linux_shots[name] != windows_shots[name]:
        diff = [i + 1 for i, (a, b) in enumerate(zip(rows(linux_shots[name]), rows(windows_shots[name]))) if a != b]
        failures.append("the sysop's console shows the %s screen otherwise than on Linux, rows %s:\n%s" %
                        (name, diff, windows_shots[name]))
    else:
        print("the sysop's console shows the %s screen as on Linux" % name)
figure = [r.find("\u263b") + 1 for r in rows(windows_shots["moved"])[16:17]]
if figure != [59]:
    failures.append("two arrow keys left did not move the figure from column 61 to 59: %r" % figure)
end = windows_shots["end"] or ""
if "EXIT=0" not in end:
    failures.append("Ctrl-C on the console did not end the door with status 0: %r" % end[-200:])
else:
    print("on the console two arrow keys moved the figure, and Ctrl-C ended the door with status 0")
# After the end the shell's next line goes below the door's last row, as on Linux: nothing of
# the shell's is written over the status line.
if linux_shots["end"] and windows_shots["end"]:
    if rows(linux_shots["end"]) != rows(windows_shots["end"]):
        failures.append("after the end the console shows otherwise than on Linux:\n%s" % windows_shots["end"])
    else:
        print("after the end the shell's next line comes below the status line, as on Linux")
if other_first is None or linux_shots["first"] is None:
    failures.append("in a terminal of 100 x 30 the first screen did not come on the console")
elif rows(other_first)[:30] != rows(linux_shots["first"])[:25] + [""] * 5:
    failures.append("in a terminal of 100 x 30 the console shows the first screen otherwise than in 80 x 25:\n%s"
                    % other_first)
elif "EXIT=0" not in (other_end or ""):
    failures.append("in a terminal of 100 x 30 Ctrl-C did not end the door with status 0: %r" % (other_end or "")[-200:])
else:
    print("in a terminal of 100 x 30 the console shows the first screen as in 80 x 25, and Ctrl-C ended the door with status 0")

for f in failures:
    print("FAILED: " + f)
sys.exit(1 if failures else 0)
PY
[ $? -eq 0 ] && [ $packageStatus -eq 0 ]
