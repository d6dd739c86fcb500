#!/usr/bin/env python3
"""Plays a few moves as a caller over a pseudo-terminal line and keeps what the caller's
terminal received from the arena screen on, as an ANSI file (for the README's picture).

    python3 screens/capture_arena.py build/vkarena docs/arena.ans
    ansilove -o docs/arena.png docs/arena.ans
"""
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def read_for(fd, seconds):
    out = b""
    end = time.time() + seconds
    while time.time() < end:
        r, _, _ = select.select([fd], [], [], 0.05)
        if r:
            try:
                out += os.read(fd, 65536)
            except OSError:
                break
    return out


def main():
    door, target = os.path.abspath(sys.argv[1]), sys.argv[2]
    work = tempfile.mkdtemp(prefix="vkarena-capture-")
    for name in ("vkarena1.ans", "vkarena2.ans", "ulose.ans", "uwon.ans"):
        shutil.copy(os.path.join(HERE, name), work)
    for name in ("node.dat", "node3.def"):
        shutil.copy(os.path.join(ROOT, "sample", name), work)
    lines = ["COM2:", "38400", "8", "1", "38400", "Y", "N", "Y", "Y", "Vera Castellan"]
    lines += ["x"] * 9 + ["GR"] + ["0"] * 9
    with open(os.path.join(work, "DOOR.SYS"), "w") as f:
        f.write("\r\n".join(lines) + "\r\n")
    caller, line = os.openpty()
    import tty
    tty.setraw(caller)
    os.symlink(os.ttyname(line), os.path.join(work, "COM2"))
    proc = subprocess.Popen([door, "DOOR.SYS"], cwd=work, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seen = read_for(caller, 1.0)
    os.close(line)
    os.write(caller, b" ")
    seen += read_for(caller, 0.5)
    for key in "444444448888" + "4" * 10 + "a" * 6:
        os.write(caller, key.encode())
        seen += read_for(caller, 0.05)
    seen += read_for(caller, 0.3)
    os.close(caller)
    proc.wait(timeout=5)
    shutil.rmtree(work)
    start = seen.rfind(b"\x1b[2J")
    with open(target, "wb") as f:
        f.write(b"\x1b[0m" + seen[start:])


if __name__ == "__main__":
    main()
