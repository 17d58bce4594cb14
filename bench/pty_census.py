#!/usr/bin/env python3
"""Runs the census job of the real program end to end through a pseudo-terminal.

Usage: pty_census.py PROGRAM FILE [--time-report PATH]

Waits for the main menu (the word "choice" of its prompt), then types ahead in one go: C, the file name, Enter,
a key for the report's final wait, Q to quit and one more key that cuts the
farewell pauses short. Prints the seconds from the keys to the report on the
screen and from the keys to the end of the program.
"""
import fcntl
import os
import pty
import select
import struct
import sys
import termios
import time


def main():
    args = sys.argv[1:]
    report_path = None
    if "--time-report" in args:
        i = args.index("--time-report")
        report_path = args[i + 1]
        del args[i:i + 2]
    program, source = args
    command = [program]
    if report_path:
        command = ["/usr/bin/time", "-v", "-o", report_path, program]

    pid, master = pty.fork()
    if pid == 0:
        os.environ["TERM"] = "xterm"
        os.execvp(command[0], command)
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))

    seen = bytearray()
    keys_at = None
    report_at = None
    reaped = False
    deadline = time.monotonic() + 30  # for the main menu to appear
    while True:
        if keys_at is None and time.monotonic() > deadline:
            os.kill(pid, 15)
            sys.exit("the main menu did not appear")
        ready, _, _ = select.select([master], [], [], 0.5)
        if not ready:
            if os.waitpid(pid, os.WNOHANG)[0] != 0:
                reaped = True
                break
            continue
        try:
            chunk = os.read(master, 1 << 16)
        except OSError:  # the terminal's other end closed
            break
        if not chunk:
            break
        if report_at is not None:
            continue
        seen += chunk
        if keys_at is None and b"choice" in seen:
            seen.clear()
            keys_at = time.monotonic()
            os.write(master, b"C" + source.encode() + b"\rxQz")
        elif keys_at is not None and b"Press" in seen:
            report_at = time.monotonic()
        elif len(seen) > 1 << 16:
            del seen[: len(seen) - 64]
    if not reaped:
        os.waitpid(pid, 0)
    ended_at = time.monotonic()
    if keys_at is None:
        sys.exit("the program ended before its main menu")
    report = "n/a" if report_at is None else f"{report_at - keys_at:.2f}"
    print(f"report {report} s, exit {ended_at - keys_at:.2f} s")


if __name__ == "__main__":
    main()
