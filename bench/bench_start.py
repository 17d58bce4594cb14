#!/usr/bin/env python3
"""The start of the full-screen program next to the floor of a start on this
machine, timed as bench_table.py times it.

Usage: bench_start.py [--runs N] PROGRAM [PROGRAM...]

A start is timed as bench_table.py's bench_screens times it (the same code):
from just before the 25 x 80 pseudo-terminal is made and the command started
on it with posix_spawn, with TERM=xterm, to "Type your choice" received. The
floor is bench/start_floor.c, built here with cc twice, static and linked
against the C library alone: it puts the terminal in raw mode and writes the
bytes of the first PROGRAM's main menu (caught once beforehand) in one write,
so that it shows the same screen with nothing else to do. The floors and
every PROGRAM start by turns, N times (20 unless told), so that a busy moment
of the shared machine falls on all of them alike; the medians are printed,
with the fastest start in brackets. The floors also note when their main
began: what comes before it (the pseudo-terminal, the spawn from this Python
process, exec and, dynamic, the loader) no program can save.

Each PROGRAM's first screen is caught once more and compared with the first
one's: two builds of the program must draw the same bytes.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_table  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def first_screen(program, folder, env):
    """The bytes the program writes before its first key: its main menu."""
    pid, master = bench_table.spawn_on_pty([program], folder, env)
    screen = bench_table.Screen(pid, master)
    caught = b""
    while b"Type your choice" not in caught and not screen.ended:
        caught += screen.read(5) or b""
    while chunk := screen.read(0.2):  # the rest, until the terminal is quiet
        caught += chunk
    end(screen, b"Qz")
    return caught


def end(screen, keys):
    os.write(screen.master, keys)
    screen.drain_to_end()


def build_floors(folder):
    source = os.path.join(HERE, "start_floor.c")
    floors = []
    for name, flags in (("static floor", ["-static"]), ("dynamic floor", [])):
        binary = os.path.join(folder, name.replace(" ", "_"))
        subprocess.run(["cc", "-O2", *flags, "-o", binary, source], check=True)
        floors.append((name, binary))
    return floors


def main():
    args = sys.argv[1:]
    runs = 20
    if len(args) >= 2 and args[0] == "--runs":
        runs, args = int(args[1]), args[2:]
    if not args:
        sys.exit(__doc__.strip().splitlines()[2])
    programs = [os.path.abspath(p) for p in args]
    folder = tempfile.mkdtemp(prefix="fs-", dir="/tmp")
    try:
        env = dict(os.environ, TERM="xterm", FOLIMATIC_PRINTER=os.path.join(folder, "p.out"))
        screens = [first_screen(p, folder, env) for p in programs]
        screen_file = os.path.join(folder, "screen")
        with open(screen_file, "wb") as out:
            out.write(screens[0])
        stamp_file = os.path.join(folder, "stamp")
        floors = build_floors(folder)
        load_before = os.getloadavg()[0]
        starts = {name: [] for name in [n for n, _ in floors] + programs}
        mains = {name: [] for name, _ in floors}
        for _ in range(runs):
            for name, binary in floors:
                seconds, screen, started = bench_table.time_start([binary, screen_file, stamp_file], folder, env)
                end(screen, b"q")
                with open(stamp_file) as stamp:
                    mains[name].append(float(stamp.read()) - started)
                starts[name].append(seconds)
            for program in programs:
                seconds, screen, _ = bench_table.time_start([program], folder, env)
                end(screen, b"Qz")
                starts[program].append(seconds)
        load_after = os.getloadavg()[0]
    finally:
        subprocess.run(["rm", "-rf", folder], check=False)

    ms = lambda seconds: f"{seconds * 1000:5.2f} ms"  # noqa: E731
    floor = statistics.median(starts["static floor"])
    print(f"Start to drawn main menu {time.strftime('%Y-%m-%d %H:%M')}, nproc "
          f"{subprocess.run(['nproc'], capture_output=True, text=True).stdout.strip()}, load average "
          f"{load_before:.2f} at the start, {load_after:.2f} at the end; medians of {runs} starts by turns "
          f"(the fastest in brackets)")
    width = max(len(name) for name in starts)
    for name, times in starts.items():
        line = f"  {name:<{width}}  {ms(statistics.median(times))} ({ms(min(times))})"
        if name in mains:
            line += f"  main began at {ms(statistics.median(mains[name]))}"
        else:
            line += f"  {(statistics.median(times) - floor) * 1000:+5.2f} ms over the static floor"
        print(line)
    same = all(s == screens[0] for s in screens)
    print(f"  first screen: {len(screens[0])} bytes, "
          + ("the same from every program" if same else "NOT the same from every program"))
    if not same:
        sys.exit(1)


if __name__ == "__main__":
    main()
