#!/usr/bin/env python3
"""Writes a benchmark source: CR LF lines of 40 to 74 bytes, by default with a
form-feed line after every 60 of them. bench/run makes its inputs with it.

Usage: make_text.py PATH SIZE_IN_BYTES [--no-breaks]

The file is written to PATH.part and renamed when complete.
"""
import os
import sys


def main():
    args = sys.argv[1:]
    breaks = "--no-breaks" not in args
    args = [a for a in args if a != "--no-breaks"]
    path, size = args[0], int(args[1])
    block = bytearray()
    for n in range(60):
        block += (b"%02d The quick brown fox jumps over the lazy dog; page text of the benchmark." % n)[: 40 + n % 35] + b"\r\n"
    if breaks:
        block += b"\f\r\n"
    chunk = bytes(block) * max(1, (1 << 22) // len(block))
    with open(path + ".part", "wb") as out:
        written = 0
        while written + len(chunk) <= size:
            out.write(chunk)
            written += len(chunk)
        while written + len(block) <= size:
            out.write(block)
            written += len(block)
    os.replace(path + ".part", path)


if __name__ == "__main__":
    main()
