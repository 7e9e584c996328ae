#!/usr/bin/env python3
"""Starts one measured command inside a tmux pane.

The pane's terminal is first put in raw mode without echo, so that keys the
benchmark types ahead wait unseen in the terminal's input queue until the
program reads them (with echo on, the terminal itself would send them back to
the screen and they would be counted as the program's output). Then this
runner tells the benchmark it is ready, waits for the word to start, writes
the pane's size as JSON and runs the command (the measure launcher), which
runs the program with the pane as its controlling terminal, its standard
error in DIRECTORY/errors.txt. When it has
ended, the runner says so and keeps the pane open, showing what the program
left on it, until it is told to go.

Usage: pane_runner.py DIRECTORY COMMAND [ARGS...]
  DIRECTORY holds the signal files: ready, go, size.json, finished, release
"""

import fcntl
import json
import os
import struct
import subprocess
import sys
import termios
import time
import tty


def terminal_size(fd):
    rows, columns, _, _ = struct.unpack("HHHH", fcntl.ioctl(fd, termios.TIOCGWINSZ, b"\0" * 8))
    return columns, rows


def wait_for(path):
    while not os.path.exists(path):
        time.sleep(0.005)


def main():
    directory = sys.argv[1]
    command = sys.argv[2:]
    tty.setraw(sys.stdin.fileno())
    open(os.path.join(directory, "ready"), "w").close()
    wait_for(os.path.join(directory, "go"))
    with open(os.path.join(directory, "size.json"), "w") as out:
        json.dump(terminal_size(sys.stdin.fileno()), out)
    # Standard error goes to a file: the bench's sets are old by the clock,
    # and the line that says so is no part of the screen measured.
    with open(os.path.join(directory, "errors.txt"), "wb") as errors:
        subprocess.call(command, stderr=errors)
    open(os.path.join(directory, "finished"), "w").close()
    wait_for(os.path.join(directory, "release"))


if __name__ == "__main__":
    main()
