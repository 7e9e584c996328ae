#!/usr/bin/env python3
"""Runs the same scenarios with two builds of the program in 80x26 tmux panes
and compares what a user would see and keep: the final screen with its
colours, the cursor, the exit status and every file's bytes.

    tools/compare_builds.py OLD_BINARY NEW_BINARY

A change that should not change behaviour (a restructuring) must show no
difference. Needs tmux; the locked-directory scenario needs root (chattr +i).
"""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples")


def replace_in(path, old, new):
    with open(path, "rb") as f:
        data = f.read()
    assert old in data, (path, old)
    with open(path, "wb") as f:
        f.write(data.replace(old, new, 1))


def write_omm_csv(directory):
    """Two OMM CSV rows, AO-7 and ISS, for the format to be found."""
    header = ("OBJECT_NAME,OBJECT_ID,EPOCH,MEAN_MOTION,ECCENTRICITY,INCLINATION,RA_OF_ASC_NODE,"
              "ARG_OF_PERICENTER,MEAN_ANOMALY,EPHEMERIS_TYPE,CLASSIFICATION_TYPE,NORAD_CAT_ID,"
              "ELEMENT_SET_NO,REV_AT_EPOCH,BSTAR,MEAN_MOTION_DOT,MEAN_MOTION_DDOT\r\n")
    rows = "".join(f"{name},1974-089B,2020-10-26T21:41:13.120000,12.53645810,.0012460,101.8190,"
                   f"269.9900,109.9628,273.2695,0,U,{number},999,10246,.15674E-3,-.2E-6,0\r\n"
                   for name, number in (("OSCAR 7 (AO-7)", "7530"), ("ISS (ZARYA)", "25544")))
    with open(directory + "/omm.csv", "w", newline="") as f:
        f.write(header + rows)


def write_empty_input(directory):
    open(directory + "/empty.txt", "w").close()


# The program without a terminal: a session of its own, so /dev/tty does not
# open, the keys from what standard input holds.
NO_TERMINAL = "setsid -w {binary} {arguments}"

# name, set-up of the directory, arguments, keys (None: a pause of 0.3 s),
# and the command line when it is not "{binary} {arguments}"
SCENARIOS = [
    ("update", None, "nasa.txt", ["\r", "\r", "\r", "u", "n"]),
    ("reload", None, "nasa.txt KEPC.NEW KEPC.DAT", ["\r", "r", "n"] + ["y", "n"] * 8 + ["y"] * 14),
    ("amsat update", None, "amsat.txt KEPC.NEW KEPC.DAT", ["\r", "u", "a"]),
    ("bad epoch", lambda d: replace_in(d + "/nasa.txt", b"20300.90363487", b"20300.9036348x"),
     "nasa.txt KEPC.DAT KEPC.DAT", ["\r", "u", "n"]),
    ("qth year", lambda d: replace_in(d + "/qthc.dat", b"\r\n20\r\n", b"\r\n21\r\n"),
     "nasa.txt KEPC.NEW KEPC.DAT", ["\r", "u", "n"]),
    ("quit", None, "nasa.txt KEPC.NEW KEPC.DAT", ["\r", "q"]),
    ("long name", lambda d: os.makedirs(d + "/" + "x" * 70),
     "nasa.txt " + "x" * 70 + "/KEPC.DAT.new-version-2026 KEPC.DAT", ["\r", "u", "n"]),
    ("ctrl-c", None, "nasa.txt KEPC.NEW KEPC.DAT", ["\r", "r", "n", "y", "C-c"]),
    ("typed names", None, "", ["nasa.tz", "\x7f", "xt", "\r", "out.new", "\x1b", "KEPC.NEW", "\r",
                               "missing.dat", "\r", "KEPC.DAT", "\r", "\r", "x", "u", "?", "n"]),
    ("amsat bad label", lambda d: replace_in(d + "/amsat.txt", b"Inclination:", b"Inclinaton: "),
     "amsat.txt KEPC.NEW KEPC.DAT", ["\r", "u", "a"]),
    ("in place", None, "nasa.txt KEPC.DAT KEPC.DAT", ["\r", "u", "n"]),
    ("locked directory", "locked", "nasa.txt locked/KEPC.DAT locked/KEPC.DAT", ["\r", "u", "n"]),
    # Ends at the last question, the refusals above it.
    ("refusals", None, "", ["missing.txt", "\r", "nasa.txt", "\r", "nasa.txt", "\r", "o" * 127,
                            "\r", "\r", "nope.dat", "\r", "\r", "KEPC.NEW", "\r", "C-c"]),
    ("reload refusals", None, "nasa.txt KEPC.NEW KEPC.DAT",
     ["\r", "x", "r", "x", "n", "y", "y", "n", "y", "C-c"]),
    ("bad qth year", lambda d: replace_in(d + "/qthc.dat", b"\r\n20\r\n", b"\r\nx0\r\n"),
     "nasa.txt KEPC.NEW KEPC.DAT", ["\r"]),
    ("option update", None, "-u nasa.txt", []),
    ("option formats", None, "-f amsat -q qthc.dat amsat.txt KEPC.NEW", ["?", "u"]),
    ("option auto amsat", None, "--format=auto amsat.txt out.new", ["r"] + ["y", "n"] * 9),
    ("option omm", write_omm_csv, "-u omm.csv", []),
    ("option empty input", write_empty_input, "-u empty.txt", []),
    ("option missing input", None, "-u missing.txt", []),
    ("option output is input", None, "-u nasa.txt nasa.txt", []),
    ("option qth is output", None, "-u -q KEPC.NEW nasa.txt", []),
    ("option stdin", None, "-u - < nasa.txt", []),
    ("no terminal update", None, "-u nasa.txt < /dev/null", [], NO_TERMINAL),
    ("no terminal mode asked", None, "-f nasa nasa.txt < /dev/null", [], NO_TERMINAL),
    ("no terminal format asked", None, "-q qthc.dat nasa.txt < nasa.txt", [], NO_TERMINAL),
    ("no terminal reload", None, "-q qthc.dat nasa.txt", [], "printf 'rnyny' | " + NO_TERMINAL),
    ("no terminal piped keys", None, "nasa.txt KEPC.NEW KEPC.DAT", [],
     "printf '\\run' | " + NO_TERMINAL),
]


def tmux(socket, *args):
    return subprocess.run(["tmux", "-S", socket] + list(args), capture_output=True, text=True).stdout


def run(binary, scenario, workdir):
    name, setup, arguments, keys = scenario[:4]
    command = (scenario[4] if len(scenario) > 4 else "{binary} {arguments}").format(
        binary=binary, arguments=arguments)
    for f in ("KEPC.DAT", "qthc.dat", "nasa.txt", "amsat.txt"):
        shutil.copy(os.path.join(EXAMPLES, f), workdir)
    shutil.copy(os.path.join(EXAMPLES, "KEPC.DAT"), workdir + "/KEPC.NEW")
    locked = None
    if setup == "locked":
        locked = workdir + "/locked"
        os.mkdir(locked)
        shutil.copy(os.path.join(EXAMPLES, "KEPC.DAT"), locked)
        if subprocess.run(["chattr", "+i", locked]).returncode != 0:
            return None
    elif setup:
        setup(workdir)
    socket = workdir + "/tmux.sock"
    with open(workdir + "/.tmux.conf", "w") as f:
        f.write("set -g status off\nset -g default-terminal screen\n")
    script = f"cd {workdir} && {command}; echo $? > status; exec sleep 60"
    tmux(socket, "-f", workdir + "/.tmux.conf", "new-session", "-d", "-x", "80", "-y", "26", script)
    time.sleep(0.5)
    for key in keys:
        if key == "C-c":
            tmux(socket, "send-keys", "C-c")
        else:
            tmux(socket, "send-keys", "-l", key)
        time.sleep(0.15)
    deadline = time.time() + 10
    while not os.path.exists(workdir + "/status") and time.time() < deadline:
        time.sleep(0.05)
    time.sleep(0.2)
    screen = tmux(socket, "capture-pane", "-p", "-e")
    cursor = tmux(socket, "display-message", "-p", "#{cursor_x} #{cursor_y}")
    tmux(socket, "kill-server")
    status = open(workdir + "/status").read() if os.path.exists(workdir + "/status") else "none"
    if locked:
        subprocess.run(["chattr", "-i", locked])
    files = {}
    for root, _, names in os.walk(workdir):
        for n in names:
            if n in ("status", "tmux.sock", ".tmux.conf"):
                continue
            p = os.path.join(root, n)
            with open(p, "rb") as f:
                files[os.path.relpath(p, workdir)] = hashlib.sha256(f.read()).hexdigest()
    return screen, cursor, status, files


def main():
    old, new = sys.argv[1], sys.argv[2]
    differences = 0
    for scenario in SCENARIOS:
        results = []
        for binary in (old, new):
            workdir = tempfile.mkdtemp(prefix="cmp-", dir="/tmp")
            results.append(run(os.path.abspath(binary), scenario, workdir))
            shutil.rmtree(workdir, ignore_errors=True)
        if results[0] is None:
            print(f"{scenario[0]}: skipped (no chattr)")
            continue
        same = results[0] == results[1]
        differences += not same
        status = results[1][2].strip()
        print(f"{scenario[0]}: {'same' if same else 'DIFFERENT'} (status {status})")
        if not same:
            for label, a, b in zip(("screen", "cursor", "status", "files"), results[0], results[1]):
                if a != b:
                    print(f"  {label} differs:\n    old: {a!r}\n    new: {b!r}")
    sys.exit(1 if differences else 0)


if __name__ == "__main__":
    main()
