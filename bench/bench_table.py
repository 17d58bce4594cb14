#!/usr/bin/env python3
"""Times every job of the real program through a pseudo-terminal next to the
standard tools doing the same work, and prints one table.

Usage: bench_table.py PROGRAM LABEL=FILE[:RUNS] ...

For each file, in a private folder under /tmp where the file is linked as
f.txt: `cat f.txt > /dev/null` and `wc -l f.txt` (the limits of reading),
`cat f.txt > o.txt` (the limit of writing a copy), then for each job the
program on both faces, its mawk one-liner and its pr (or grep + wc)
equivalent. The commands that are compared run by turns, so that a busy
moment of the shared machine falls on all of them alike: the three limits;
each job's two faces with the limit it is held to, timed again in the same
turns (its "x limit" divides by that time, not by the limit's first one,
which the machine may have run minutes before at another speed), and its
mawk one-liner; the job's other tools. RUNS is the number of turns (default
3; 5 when the first command's first run takes under a second, 11 when under
a fifth of a second, where a millisecond of the machine's is a tenth of a
run); the table shows the median of each command.

Every command starts as a shell would start it, with posix_spawn (no copy of
this Python process is made first) and its output redirected; only the
references that need a pipe or a list start under bash. Peak resident
memory is GNU time's %M: of the screen's runs, and of one more run of each
command, not timed (GNU time takes 2 ms of its own to start here).

The program's jobs get their answers typed ahead in one go once the main
menu is on the screen, chosen so that every job reads the whole file:
  - by form feeds: the defaults, pages 1 to the end of the file;
  - by line count: pages 1 to the end of the file at 1000 lines a page.
A job's seconds run from the keys to the first of the three finish tones
(the terminal bell), that is to the end of its reading and writing; the
fixed chime and finish text that follow are left out. The census runs to its
report ("Press any key"). The printer is a file (FOLIMATIC_PRINTER).

Then the program is started ten times on a pseudo-terminal: the seconds from
the start to a drawn main menu ("Type your choice" received), from the key H
to the drawn help screen ("Press any key to quit"), and from the next key to
the main menu drawn again; the medians are printed.
"""
import fcntl
import os
import re
import select
import shlex
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

# The source's name as typed into the jobs.
SOURCE_NAME = b"f.txt"

JOBS = [
    # name, menu keys, keys after the source name, finish text,
    # whether the job writes the printer (else the new file n.txt)
    # (the census's report is drawn over the panel's last lines, and a cell
    # that already shows the same character is not sent again, so that
    # "Press" may come cut by a cursor move: whichever text comes first)
    ("census C", b"C", b"xQz", (b"Press", b"Lines per page"), None),
    ("print selected P,P", b"PP", b"\r\rxQQz", b"Done", "printer"),
    ("print by line count P,F", b"PF", b"\r\r1000\rxQQz", b"Finished", "printer"),
    ("save selected F,P", b"FP", b"n.txt\r\r\rxQQz", b"Done", "file"),
    ("format F,F", b"FF", b"n.txt\r\r\r1000\rxQQz", b"Finished", "file"),
]

# The same work by the standard tools; every command runs in the folder of
# f.txt, as a shell would start it (see as_spawned).
REFERENCES = {
    "census C": [
        ("mawk", r"""mawk '/\f/ { breaks++; next } { lines++ } END { print breaks + 0, lines + 0 }' f.txt"""),
        ("grep -c + wc -l", r"""grep -c $'\f' f.txt; wc -l < f.txt"""),
    ],
    "print selected P,P": [
        ("mawk", r"""mawk 'BEGIN { p = 1 } /\f/ { p++ } { print "              " $0 }' f.txt > o.txt"""),
        ("pr -t -o 14", r"""pr -t -o 14 f.txt > o.txt"""),
    ],
    "print by line count P,F": [
        ("mawk", r"""mawk 'BEGIN { p = 1 } { c += 1 - gsub(/\f/, " ") }
              c == 1000 { p++; c = 0; if (p > 1) { print; print "\f\r" } }
              c > 0 && p >= 1 { print }' f.txt > o.txt"""),
        ("tr | pr -f -l 1010", r"""tr '\f' ' ' < f.txt | pr -f -l 1010 > o.txt"""),
    ],
    "save selected F,P": [
        ("mawk", r"""mawk 'BEGIN { p = 1 } /\f/ { p++ } p >= 1' f.txt > o.txt"""),
        ("pr -t", r"""pr -t f.txt > o.txt"""),
    ],
    "format F,F": [
        ("mawk", r"""mawk 'BEGIN { p = 1 } { gsub(/\f/, " "); c++ }
              c == 1000 { if (p >= 1) { print; print "\f\r" } p++; c = 0 }
              c > 0 && p >= 1 { print }' f.txt > o.txt"""),
        ("tr | pr -f -l 1010", r"""tr '\f' ' ' < f.txt | pr -f -l 1010 > o.txt"""),
    ],
}


# The same jobs from the command line, with the same answers; PROGRAM is put
# in. Each writes what the screen's job writes (the printer into p2.out,
# which is removed after each run like o.txt).
COMMAND_LINE = {
    "census C": "PROGRAM check -q f.txt",
    "print selected P,P": "FOLIMATIC_PRINTER=p2.out PROGRAM print -q f.txt",
    "print by line count P,F": "FOLIMATIC_PRINTER=p2.out PROGRAM print -q -l 1000 f.txt",
    "save selected F,P": "PROGRAM save -q f.txt o.txt",
    "format F,F": "PROGRAM format -q -l 1000 f.txt o.txt",
}


def spawn(command, cwd, env, file_actions=(), setsid=False):
    """Starts the command (its path and arguments) in the folder with
    posix_spawn, as a shell or terminal would, without copying this Python
    process first: a fork of it and the exec that throws the copy away took
    about 5 ms here, more than some of the programs timed."""
    here = os.getcwd()
    os.chdir(cwd)  # posix_spawn has no folder of its own to start in
    try:
        return os.posix_spawn(command[0], command, env, file_actions=list(file_actions), setsid=setsid)
    finally:
        os.chdir(here)


def spawn_on_pty(command, cwd, env):
    """Starts the command on a new 25 x 80 pseudo-terminal; (pid, master).
    The child opens the terminal in a session of its own, which makes it
    the session's controlling terminal."""
    master, slave = os.openpty()  # neither is inherited
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    actions = [(os.POSIX_SPAWN_OPEN, 0, os.ttyname(slave), os.O_RDWR, 0),
               (os.POSIX_SPAWN_DUP2, 0, 1), (os.POSIX_SPAWN_DUP2, 0, 2)]
    pid = spawn(command, cwd, env, actions, setsid=True)
    os.close(slave)
    return pid, master


# What the program sends: a cursor move or another control sequence, a
# line end, or text.
TERMINAL_PIECES = re.compile(rb"\x1b\[([0-9;?]*)([A-Za-z])|(\r)|(\n)|([^\x1b\r\n]+)")


class Screen:
    """What the program has written to the terminal, read as it comes, and
    the cells it leaves: the program sends only the cells that change, so
    that a text drawn over cells that already show some of its characters
    comes cut by cursor moves, and is found only among the cells."""

    def __init__(self, pid, master):
        self.pid, self.master = pid, master
        self.tail = b""
        self.ended = False
        self.bells = []  # arrival time of each bell byte
        self.rows = [bytearray(b" " * 80) for _ in range(25)]
        self.row = self.column = 1
        self.unparsed = b""

    def parse(self, chunk, texts=()):
        """Lays the chunk into the cells (a character of more than one byte
        takes one cell; the texts looked for are ASCII); whether one of
        `texts` showed in a row as it was written (a chunk may bring a
        screen and the next that draws over it)."""
        data = self.unparsed + chunk
        end = 0
        found = False
        for piece in TERMINAL_PIECES.finditer(data):
            if piece.group(2):
                final, numbers = piece.group(2), piece.group(1).split(b";")
                if final == b"H":
                    self.row = int(numbers[0] or 1)
                    self.column = int(numbers[1] or 1) if len(numbers) > 1 else 1
                elif final == b"J":
                    first = 0 if numbers[0] == b"2" else self.row
                    if numbers[0] != b"2":
                        self.rows[self.row - 1][self.column - 1:] = b" " * (81 - self.column)
                    for row in range(first, 25):
                        self.rows[row][:] = b" " * 80
            elif piece.group(3):
                self.column = 1
            elif piece.group(4):
                self.row = min(self.row + 1, 25)
            elif piece.group(5):
                for byte in piece.group(5):
                    if 0x80 <= byte < 0xC0:  # (the rest of a character)
                        continue
                    if self.column > 80:
                        self.row, self.column = min(self.row + 1, 25), 1
                    self.rows[self.row - 1][self.column - 1] = byte if byte < 0x80 else ord("?")
                    self.column += 1
                found = found or any(text in self.rows[self.row - 1] for text in texts)
            end = piece.end()
        # an escape sequence cut at the chunk's end waits for the rest
        self.unparsed = data[end:]
        return found

    def read(self, timeout):
        """One chunk (or None after the timeout); the tail keeps the last bytes."""
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return None
        try:
            chunk = os.read(self.master, 1 << 16)
        except OSError:  # the other end closed
            chunk = b""
        if not chunk:
            self.ended = True
            return b""
        now = time.monotonic()
        self.bells += [now] * chunk.count(b"\a")
        self.tail = (self.tail + chunk)[-4096:] if len(chunk) < 4096 else chunk[-4096:]
        return chunk

    def wait_for(self, text, limit):
        """Reads until the text (or one of a tuple of texts) has come, as
        sent or among the cells; the arrival time of the chunk that brought
        it, or None."""
        texts = text if isinstance(text, tuple) else (text,)
        deadline = time.monotonic() + limit
        window = b""
        while not self.ended and time.monotonic() < deadline:
            chunk = self.read(0.5)
            if chunk is None:
                continue
            arrived = time.monotonic()
            window = window[-max(map(len, texts)):] + chunk
            if self.parse(chunk, texts) or any(each in window for each in texts):
                return arrived
        return None

    def drain_to_end(self, limit=30):
        deadline = time.monotonic() + limit
        while not self.ended and time.monotonic() < deadline:
            self.read(0.5)
        if not self.ended:
            os.kill(self.pid, signal.SIGTERM)
        os.waitpid(self.pid, 0)
        os.close(self.master)


def run_job(program, folder, job, peak):
    """One run of a job: seconds from the keys to the end of its work, and
    the program's peak resident memory in kB (always: GNU time's start
    falls before the keys)."""
    name, menu_keys, rest, finish, _ = job
    env = dict(os.environ, TERM="xterm", FOLIMATIC_PRINTER=os.path.join(folder, "p.out"))
    remove_outputs(folder)
    open(os.path.join(folder, "p.out"), "wb").close()
    peak_file = os.path.join(folder, "peak")
    pid, master = spawn_on_pty(["/usr/bin/time", "-f", "%M", "-o", peak_file, program], folder, env)
    screen = Screen(pid, master)
    if screen.wait_for(b"Type your choice", 30) is None:
        screen.drain_to_end(1)
        sys.exit(f"{name}: the main menu did not appear")
    screen.bells.clear()
    os.sync()  # (see settle_writes)
    keys_at = time.monotonic()
    os.write(master, menu_keys + SOURCE_NAME + b"\r" + rest)
    finish_at = screen.wait_for(finish, 600)
    if finish_at is None:
        screen.drain_to_end(1)
        sys.exit(f"{name}: the finish text {finish!r} did not appear")
    end = finish_at
    if name != "census C":
        chime = [t for t in screen.bells if t <= finish_at]
        if len(chime) >= 3 and finish_at - chime[-3] < 1.0:
            end = chime[-3]
    screen.drain_to_end()
    where = {"printer": "p.out", "file": "n.txt"}.get(job[4])
    if where:
        SCREEN_OUTPUT_SIZES[name] = os.path.getsize(os.path.join(folder, where))
    return end - keys_at, peak_kb(peak_file)


# What each screen job last wrote, in bytes.
SCREEN_OUTPUT_SIZES = {}


def remove_outputs(folder):
    for written in ("p.out", "n.txt", "o.txt", "p2.out"):
        path = os.path.join(folder, written)
        if os.path.exists(path):
            os.unlink(path)


def settle_writes(folder):
    """Every run starts with no output of a run before it on the disk or on
    its way there (not timed): Linux holds a writer back while much is
    waiting, so that otherwise the order of the turns shows, not the run."""
    remove_outputs(folder)
    os.sync()


def as_spawned(command, folder):
    """What starts a command line: (path and arguments, environment, where
    its output goes). A simple command (variables, the program and its
    arguments, and at most `> FILE`) starts itself, as a shell would start
    it; only one with pipes, lists or input redirected starts under bash."""
    lexer = shlex.shlex(command, posix=True, punctuation_chars=True)
    lexer.whitespace_split = True
    words = list(lexer)
    env = dict(os.environ)
    if any(w in ("|", ";", "<", "&", "&&", "||") or w.startswith("$") for w in words):
        return ["/bin/bash", "-c", command], env, os.devnull
    output = os.devnull
    if ">" in words:
        at = words.index(">")
        output = os.path.join(folder, words[at + 1])
        del words[at:at + 2]
    while "=" in words[0]:
        name, _, value = words.pop(0).partition("=")
        env[name] = value
    words[0] = shutil.which(words[0]) or words[0]
    return words, env, output


def run_reference(command, folder, peak):
    """One run of a command line: its seconds, from just before its start to
    its end, and, when `peak` is asked for, its peak resident memory in kB
    under GNU time (else 0). The memory of a process started with
    posix_spawn counts this Python process's, whose memory it shares until
    it executes the command."""
    argv, env, output = as_spawned(command, folder)
    peak_file = os.path.join(folder, "peak")
    if peak:
        argv = ["/usr/bin/time", "-f", "%M", "-o", peak_file] + argv
    settle_writes(folder)
    start = time.monotonic()
    actions = [(os.POSIX_SPAWN_OPEN, 1, output, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)]
    _, status = os.waitpid(spawn(argv, folder, env, actions), 0)
    seconds = time.monotonic() - start
    if status != 0:
        sys.exit(f"{command}: ended with status {status}")
    for written in ("o.txt", "p2.out"):  # what the command wrote, out of the way
        out = os.path.join(folder, written)
        if os.path.exists(out):
            os.unlink(out)
    return seconds, peak_kb(peak_file) if peak else 0


def peak_kb(path):
    with open(path) as report:
        return int(report.read().split()[-1])


def measure(onces, runs):
    """Median seconds and peak RSS of each command of `onces`, run in turn
    `runs` times (more when the first command's first run is fast), so that a
    busy moment of the machine falls on all of them alike."""
    times = [[] for _ in onces]
    peaks = [0] * len(onces)
    while True:
        for n, once in enumerate(onces):
            seconds, peak = once(False)
            times[n].append(seconds)
            peaks[n] = max(peaks[n], peak)
        wanted = runs
        if runs == 3:
            wanted = 11 if times[0][0] < 0.2 else 5 if times[0][0] < 1.0 else 3
        if len(times[0]) >= wanted:
            break
    for n, once in enumerate(onces):  # the peak of each that did not tell it
        if peaks[n] == 0:
            peaks[n] = once(True)[1]
    return [(statistics.median(t), peak) for t, peak in zip(times, peaks)]


def output_size(job):
    return SCREEN_OUTPUT_SIZES.get(job[0])


def bench_file(program, label, source, runs, rows, notes):
    folder = tempfile.mkdtemp(prefix="fb-", dir="/tmp")
    try:
        os.symlink(os.path.abspath(source), os.path.join(folder, "f.txt"))
        size = os.path.getsize(source)
        subprocess.run(["cat", source], stdout=subprocess.DEVNULL, check=True)  # into the page cache
        reference = lambda command: lambda peak: run_reference(command, folder, peak)
        # the limit of writing: the jobs that write a file or the printer
        # write about as much as the copy
        (cat_s, cat_rss), (wc_s, wc_rss), (copy_s, copy_rss) = measure(
            [reference("cat f.txt > /dev/null"), reference("wc -l f.txt"), reference("cat f.txt > o.txt")],
            runs)
        rows.append(("read", label, "cat > /dev/null", cat_s, cat_s, cat_s, cat_s, cat_rss))
        rows.append(("read", label, "wc -l", wc_s, cat_s, cat_s, cat_s, wc_rss))
        rows.append(("write", label, "cat > new file", copy_s, cat_s, cat_s, cat_s, copy_rss))
        for job in JOBS:
            name = job[0]
            # the limit a job is held to: reading for the census, the copy
            # for the jobs that write
            limit_command = "wc -l f.txt" if name == "census C" else "cat f.txt > o.txt"
            # the job on both faces, its limit and mawk by turns, then its
            # other tools
            command_line = COMMAND_LINE[name].replace("PROGRAM", program)
            tools = sorted(REFERENCES[name], key=lambda tool: tool[0] != "mawk")
            (job_s, job_rss), (cli_s, cli_rss), (limit, limit_rss), mawk_result = measure(
                [lambda peak: run_job(program, folder, job, peak), reference(command_line),
                 reference(limit_command), reference(tools[0][1])], runs)
            results = [mawk_result] + measure([reference(command) for _, command in tools[1:]], runs)
            written = output_size(job)
            if written is not None and written < size * 0.99:
                notes.append(f"{name} on {label}: wrote {written} bytes of a {size}-byte source")
            refs = [(tool, s, r) for (tool, _), (s, r) in zip(tools, results)]
            best = min(s for _, s, _ in refs)
            mawk = next(s for tool, s, _ in refs if tool == "mawk")
            rows.append((name, label, "folimatic screen", job_s, cat_s, limit, mawk, job_rss))
            rows.append((name, label, "folimatic command", cli_s, cat_s, limit, mawk, cli_rss))
            rows.append((name, label, "limit, by turns", limit, cat_s, limit, mawk, limit_rss))
            for tool, s, r in refs:
                rows.append((name, label, tool, s, cat_s, limit, mawk, r))
            print(f"  {name:<24} {label:<10} {job_s:7.3f} s  (best tool {best:.3f} s)", file=sys.stderr, flush=True)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def press(screen, master, key, text, failure):
    """Seconds from the key to the text, once the screen before has arrived."""
    time.sleep(0.05)  # let everything of the screen before arrive
    while screen.read(0) not in (None, b""):
        pass
    pressed = time.monotonic()
    os.write(master, key)
    shown = screen.wait_for(text, 10)
    if shown is None:
        sys.exit(failure)
    return shown - pressed


def time_start(command, folder, env):
    """Starts the command on a pseudo-terminal in the folder: the seconds from
    just before the pseudo-terminal is made to "Type your choice" received
    (the main menu drawn), the Screen, and the monotonic time of the start."""
    started = time.monotonic()
    pid, master = spawn_on_pty(command, folder, env)
    screen = Screen(pid, master)
    menu_at = screen.wait_for(b"Type your choice", 30)
    if menu_at is None:
        screen.drain_to_end(1)
        sys.exit(f"{command[0]}: the main menu did not appear")
    return menu_at - started, screen, started


def bench_screens(program, times=10):
    """Medians of start to menu, key to help screen, key to menu again."""
    folder = tempfile.mkdtemp(prefix="fb-", dir="/tmp")
    start_s, help_s, back_s = [], [], []
    try:
        env = dict(os.environ, TERM="xterm", FOLIMATIC_PRINTER=os.path.join(folder, "p.out"))
        for _ in range(times):
            seconds, screen, _ = time_start([program], folder, env)
            master = screen.master
            start_s.append(seconds)
            help_s.append(press(screen, master, b"h", b"Press any key to quit", "the help screen did not appear"))
            back_s.append(press(screen, master, b" ", b"Type your choice",
                                "the main menu did not come back after the help screen"))
            os.write(master, b"Qz")
            screen.drain_to_end()
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return statistics.median(start_s), statistics.median(help_s), statistics.median(back_s)


def main():
    program = os.path.abspath(sys.argv[1])
    files = []
    for arg in sys.argv[2:]:
        label, _, rest = arg.partition("=")
        path, _, runs = rest.partition(":")
        files.append((label, path, int(runs or 3)))

    load_before = os.getloadavg()[0]
    began = time.monotonic()
    rows, notes = [], []
    for label, path, runs in files:
        print(f"{label}: {path} ({os.path.getsize(path)} bytes)", file=sys.stderr, flush=True)
        bench_file(program, label, path, runs, rows, notes)
    print("screens: start, key H, key back (10 starts)", file=sys.stderr, flush=True)
    start_s, help_s, back_s = bench_screens(program)
    load_after = os.getloadavg()[0]

    print(f"Folimatic benchmark {time.strftime('%Y-%m-%d %H:%M')}, {os.cpu_count()} cores "
          f"(nproc {subprocess.run(['nproc'], capture_output=True, text=True).stdout.strip()}), "
          f"load average {load_before:.2f} at the start, {load_after:.2f} at the end, "
          f"{time.monotonic() - began:.0f} s in all")
    print("seconds: median of 3 runs by turns with what it is compared to (5 when a run takes under 1 s,"
          " 11 under 0.2 s); x cat: seconds / cat on the same file;")
    print("x limit: seconds / wc -l for the census, / cat > new file for the jobs that write,"
          " timed by turns with the job;"
          " x mawk: seconds / the job's mawk one-liner; peak RSS: ru_maxrss (GNU time %M)")
    header = (f"{'job':<24} {'file':<10} {'command':<20} {'seconds':>8} {'x cat':>7} {'x limit':>8} {'x mawk':>7}"
              f" {'peak RSS':>10}")
    print(header)
    print("-" * len(header))
    for job, label, command, seconds, cat_s, limit, mawk, rss in rows:
        x_limit = "" if job in ("read", "write") else f"{seconds / limit:8.2f}"
        x_mawk = "" if job in ("read", "write") else f"{seconds / mawk:7.2f}"
        print(f"{job:<24} {label:<10} {command:<20} {seconds:8.3f} {seconds / cat_s:7.1f} {x_limit:>8} {x_mawk:>7}"
              f" {rss:>7} kB")
    print()
    print(f"start to drawn main menu:         {start_s * 1000:6.1f} ms (median of 10)")
    print(f"key H to drawn help screen:       {help_s * 1000:6.1f} ms (median of 10)")
    print(f"key to main menu drawn again:     {back_s * 1000:6.1f} ms (median of 10)")
    for note in notes:
        print(f"note: {note}")


if __name__ == "__main__":
    main()
