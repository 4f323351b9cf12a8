#!/usr/bin/env python3
# on_terminal.py SECONDS COMMAND...: runs COMMAND with a new pseudo-terminal
# as its standard input, output and error, and writes to standard output
# every byte the terminal showed, unchanged. Ends when the command has ended
# and the terminal has nothing more to show, or after SECONDS, when the
# command's process group is killed; at most 1 MiB is kept. Exits with the
# command's exit status, or 124 when the time ran out.
import os
import pty
import select
import signal
import sys
import time

LIMIT = 1 << 20


def main():
    seconds = float(sys.argv[1])
    command = sys.argv[2:]
    pid, master = pty.fork()
    if pid == 0:
        try:
            os.execvp(command[0], command)
        finally:
            os._exit(127)
    deadline = time.monotonic() + seconds
    shown = bytearray()
    status = None
    quiet_since = None
    while True:
        now = time.monotonic()
        if now >= deadline:
            break
        ready, _, _ = select.select([master], [], [], 0.05)
        if ready:
            try:
                data = os.read(master, 65536)
            except OSError:  # EIO: every writer has closed the terminal
                data = b""
            if data:
                if len(shown) < LIMIT:
                    shown += data[: LIMIT - len(shown)]
                quiet_since = None
                continue
            if status is not None:
                break
        if status is None:
            done, st = os.waitpid(pid, os.WNOHANG)
            if done == pid:
                status = st
        if status is not None:
            # What the command left running (a console host) may still draw.
            if quiet_since is None:
                quiet_since = now
            elif now - quiet_since >= 0.3:
                break
    try:
        os.killpg(pid, signal.SIGKILL)
    except OSError:
        pass
    if status is None:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
        os.waitpid(pid, 0)
    sys.stdout.buffer.write(bytes(shown))
    sys.stdout.buffer.flush()
    if status is None:
        sys.exit(124)
    sys.exit(os.waitstatus_to_exitcode(status) & 0xFF)


main()
