#!/usr/bin/env python3
"""Starts one measured command inside a tmux pane.

The pane's terminal is first put in raw mode without echo, so that keys the
benchmark types ahead wait unseen in the terminal's input queue until the
program reads them (with echo on, the terminal itself would send them back to
the screen and they would be counted as the program's output). Then this
runner tells the benchmark it is ready, waits for the word to start, writes
the pane's size as JSON and becomes the command (the measure launcher), which
runs the program with the pane as its controlling terminal.

Usage: pane_runner.py READY_FILE GO_FILE SIZE_FILE COMMAND [ARGS...]
"""

import fcntl
import json
import os
import struct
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
    ready_file, go_file, size_file = sys.argv[1:4]
    command = sys.argv[4:]
    tty.setraw(sys.stdin.fileno())
    open(ready_file, "w").close()
    wait_for(go_file)
    with open(size_file, "w") as out:
        json.dump(terminal_size(sys.stdin.fileno()), out)
    os.execv(command[0], command)


if __name__ == "__main__":
    main()
