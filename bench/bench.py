#!/usr/bin/env python3
"""Times the release binary as whole processes and prints the table of figures.

Every run is a fresh process; each is repeated RUNS times, the rows taking
turns, and the median of each figure is reported.

- Every process is started by the measure launcher (measure.cpp), which
  gives user + sys CPU time and peak memory (ru_maxrss) of the measured
  process alone, from wait4's rusage, and the wall time from fork to exit.
- No-terminal runs start the program in a new session (no controlling
  terminal), keys on standard input, the final screen on standard output;
  the terminal bytes are the bytes it wrote there.
- Terminal runs start it in a detached tmux pane of 80x26 (a server of its
  own, no configuration, no status line) through pane_runner.py, which
  writes nothing to the pane. The keys are pasted into the pane before the
  program starts and wait in the terminal's input queue. tmux pipe-pane
  copies every byte that the pane's terminal receives to a file; the program
  is the only writer on that terminal, so the file's size is exactly what it
  sent.
- The floors are `cat FILE > /dev/null` on the same input for the large
  runs, and `/bin/true` for the 10-set runs, whose time is mostly start-up;
  each is run both without a terminal and in a pane, and a row is held
  against the floor run the same way. The OMM rows (the same sets as CSV,
  JSON, XML and KVN) are held against the two-line update instead.
- As a check that the runs measured are sound, the pane's final contents
  (tmux capture-pane, rows 1 to 25; the program leaves the cursor on row 26)
  must equal the final screen that the same run prints without a terminal.

Usage: bench.py MEASURE BINARY WORK_DIR RUNS
"""

import json
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PANE_RUNNER = os.path.join(HERE, "pane_runner.py")
TMUX_TIMEOUT_SECONDS = 300
PANE_START_SECONDS = 10
PANE_ROWS = 26  # the program's 25 rows and the row its end leaves the cursor on
UPDATE_TERMINAL_BYTES_GOAL = 64 * 1024
RELOAD_TERMINAL_BYTES_GOAL = 256 * 1024
PEAK_MEMORY_GOAL_KIB = 4 * 1024
UPDATE_CPU_RATIO_GOAL = 3.0  # against cat of the same file
SMALL_CPU_RATIO_GOAL = 2.0   # the 10-set update against /bin/true
RELOAD_CPU_RATIO_GOAL = 5.0  # the typed-ahead reload in a terminal against cat
CSV_CPU_RATIO_GOAL = 1.5     # the CSV update against the two-line update of the same sets
# The OMM encodings' update rows, held against the two-line update.
OMM_ROWS = (("csv", "CSV"), ("json", "JSON"), ("xml", "XML"), ("kvn", "KVN"))
# ru_maxrss moves by a page or two between identical runs.
SAME_MEMORY_SLACK_KIB = 16


def program_command(binary, input_name):
    return [binary, input_name, "KEPC.NEW", "KEPC.DAT"]


def read_result(path):
    with open(path) as result:
        return json.load(result)


def run_without_terminal(measure, command, work, keys_file):
    """One run in a new session; returns its figures."""
    screen_path = os.path.join(work, "screen.txt")
    result = os.path.join(work, "result.json")
    stdin = open(os.path.join(work, keys_file), "rb") if keys_file else subprocess.DEVNULL
    with open(screen_path if keys_file else os.devnull, "wb") as stdout:
        subprocess.run([measure, result] + command, cwd=work, stdin=stdin, stdout=stdout,
                       stderr=subprocess.DEVNULL, start_new_session=True, check=True)
    if keys_file:
        stdin.close()
    figures = read_result(result)
    figures["terminal_bytes"] = os.path.getsize(screen_path) if keys_file else None
    figures["screen"] = open(screen_path, "rb").read() if keys_file else None
    return figures


def wait_for(path, seconds):
    deadline = time.monotonic() + seconds
    while not os.path.exists(path):
        if time.monotonic() > deadline:
            raise TimeoutError(f"no {os.path.basename(path)} within {seconds} s")
        time.sleep(0.005)


def run_in_tmux(measure, command, work, keys_file):
    """One run in a fresh 80x26 tmux pane; returns its figures and final screen."""
    scratch = os.path.join(work, "tmux-run")
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    signal = lambda name: os.path.join(scratch, name)  # noqa: E731
    result, capture = signal("result.json"), signal("capture")
    socket_name = f"solvarra-bench-{os.getpid()}"
    tmux = ["tmux", "-L", socket_name, "-f", "/dev/null"]
    pane_command = " ".join(_quote(a) for a in
                            [sys.executable, PANE_RUNNER, scratch, measure, result] + command)
    subprocess.run(tmux + ["new-session", "-d", "-s", "bench", "-x", "80", "-y", str(PANE_ROWS),
                           "-c", work, pane_command, ";", "set-option", "-g", "status", "off"],
                   check=True)
    try:
        wait_for(signal("ready"), PANE_START_SECONDS)
        subprocess.run(tmux + ["pipe-pane", "-t", "bench",
                               f"cat > {_quote(capture)}; touch {_quote(capture + '.done')}"],
                       check=True)
        subprocess.run(tmux + ["load-buffer", "-b", "keys", os.path.join(work, keys_file)],
                       check=True)
        subprocess.run(tmux + ["paste-buffer", "-d", "-b", "keys", "-t", "bench"], check=True)
        open(signal("go"), "w").close()
        wait_for(signal("finished"), TMUX_TIMEOUT_SECONDS)
        screen = subprocess.run(tmux + ["capture-pane", "-p", "-t", "bench", "-S", "0",
                                        "-E", "24"], check=True, capture_output=True).stdout
        open(signal("release"), "w").close()
        wait_for(capture + ".done", PANE_START_SECONDS)
    finally:
        subprocess.run(tmux + ["kill-server"], stderr=subprocess.DEVNULL)
        remove_tmux_socket(socket_name)
    columns, rows = read_result(signal("size.json"))
    if (columns, rows) != (80, PANE_ROWS):
        raise RuntimeError(f"tmux pane is {columns}x{rows}, not 80x{PANE_ROWS}")
    figures = read_result(result)
    figures["terminal_bytes"] = os.path.getsize(capture)
    figures["screen"] = screen
    return figures


def remove_tmux_socket(name):
    """A server that was killed can leave its socket file behind."""
    directory = os.path.join(os.environ.get("TMUX_TMPDIR", "/tmp"), f"tmux-{os.getuid()}")
    try:
        os.unlink(os.path.join(directory, name))
    except FileNotFoundError:
        pass


def _quote(word):
    return "'" + word.replace("'", "'\\''") + "'"


def median_figures(runs):
    statuses = {r["status"] for r in runs}
    if statuses != {0}:
        raise RuntimeError(f"exit statuses {sorted(statuses)}, expected 0")
    median = {key: statistics.median(r[key] for r in runs)
              for key in ("cpu", "wall", "max_rss_kib")}
    median["terminal_bytes"] = runs[0]["terminal_bytes"]
    median["screen"] = runs[0]["screen"]
    return median


def measure_rows(rows, measure_launcher, work, repeats):
    """The median figures of every row. The rows take turns, one run each per
    round, so that a machine that speeds up or slows down meanwhile shifts
    the program and its floor alike."""
    runs = {label: [] for label, *_ in rows}
    for round_number in range(1, repeats + 1):
        print(f"  round {round_number} of {repeats}", file=sys.stderr, flush=True)
        for label, runner, command, keys_file, _ in rows:
            runs[label].append(runner(measure_launcher, command, work, keys_file))
    medians = []
    for label, *_ in rows:
        figures = median_figures(runs[label])
        figures["label"] = label
        medians.append(figures)
    return medians


def plan(binary):
    """(label, runner, command, keys file, floor label) for every row, floors first.

    The floors are run both ways. A process started in a tmux pane is slower
    on this kind of machine than one started beside the bench, whatever it
    does (the same update with its files redirected, in a pane, costs about a
    fifth more), so each terminal row is held against the floor run in a pane
    too."""
    rows = []
    for where, runner, suffix in (("no terminal", run_without_terminal, ""),
                                  ("tmux", run_in_tmux, ", tmux")):
        keys = None if runner is run_without_terminal else "keys-none"
        null = ["--output-to-null"]
        rows += [(f"cat NASA 31,590 sets{suffix}", runner, null + ["cat", "nasa-big.txt"], keys,
                  None),
                 (f"cat AMSAT 31,590 sets{suffix}", runner, null + ["cat", "amsat-big.txt"], keys,
                  None),
                 (f"/bin/true{suffix}", runner, null + ["/bin/true"], keys, None)]
    for fmt, name in (("nasa", "NASA"), ("amsat", "AMSAT")):
        for where, runner, suffix in (("no terminal", run_without_terminal, ""),
                                      ("tmux", run_in_tmux, ", tmux")):
            floor = f"cat {name} 31,590 sets{suffix}"
            for size, sets in (("big", "31,590"), ("small", "10")):
                rows.append((f"{name} update {sets} sets, {where}", runner,
                             program_command(binary, f"{fmt}-{size}.txt"),
                             f"keys-update-{fmt}", floor if size == "big" else f"/bin/true{suffix}"))
            rows.append((f"{name} reload 31,590 sets, {where}", runner,
                         program_command(binary, f"{fmt}-big.txt"),
                         f"keys-reload-{fmt}", floor))
    # The same sets in the OMM encodings, read as the NASA family (answer N).
    for fmt, name in OMM_ROWS:
        rows.append((f"{name} update 31,590 sets, no terminal", run_without_terminal,
                     program_command(binary, f"{fmt}-big.txt"), "keys-update-nasa",
                     "NASA update 31,590 sets, no terminal"))
    return rows


def format_table(results):
    lines = ["| Run | CPU ms | Wall ms | Peak RSS KiB | Terminal bytes | CPU / floor |",
             "|---|---:|---:|---:|---:|---:|"]
    for r in results:
        ratio = f"{r['ratio']:.1f}" if r.get("ratio") is not None else ""
        sent = "" if r["terminal_bytes"] is None else f"{r['terminal_bytes']:,}"
        lines.append(f"| {r['label']} | {r['cpu'] * 1000:.1f} | {r['wall'] * 1000:.1f} | "
                     f"{r['max_rss_kib']:,} | {sent} | {ratio} |")
    return "\n".join(lines)


def goal_lines(results):
    by_label = {r["label"]: r for r in results}
    lines = []

    def check(ok, text):
        return ("ok " if ok else "MISSED ") + text

    for name in ("NASA", "AMSAT"):
        for where in ("no terminal", "tmux"):
            big = by_label[f"{name} update 31,590 sets, {where}"]
            small = by_label[f"{name} update 10 sets, {where}"]
            drift = big["max_rss_kib"] - small["max_rss_kib"]
            checks = [
                check(big["ratio"] <= UPDATE_CPU_RATIO_GOAL,
                      f"CPU {big['ratio']:.2f}x cat (goal {UPDATE_CPU_RATIO_GOAL:g}x)"),
                check(small["ratio"] <= SMALL_CPU_RATIO_GOAL,
                      f"10 sets {small['ratio']:.2f}x /bin/true (goal {SMALL_CPU_RATIO_GOAL:g}x)"),
                check(big["terminal_bytes"] <= UPDATE_TERMINAL_BYTES_GOAL,
                      f"{big['terminal_bytes'] / 1024:.1f} KiB to the terminal (goal 64)"),
                check(big["max_rss_kib"] < PEAK_MEMORY_GOAL_KIB,
                      f"peak {big['max_rss_kib']} KiB (goal under 4096)"),
                check(abs(drift) <= SAME_MEMORY_SLACK_KIB,
                      f"10 sets {small['max_rss_kib']} KiB, 31,590 sets {big['max_rss_kib']} KiB"),
            ]
            lines.append(f"- {name} update, {where}: " + "; ".join(checks))
        reload = by_label[f"{name} reload 31,590 sets, tmux"]
        checks = [
            check(reload["ratio"] <= RELOAD_CPU_RATIO_GOAL,
                  f"CPU {reload['ratio']:.2f}x cat (goal {RELOAD_CPU_RATIO_GOAL:g}x)"),
            check(reload["terminal_bytes"] <= RELOAD_TERMINAL_BYTES_GOAL,
                  f"{reload['terminal_bytes'] / 1024:.1f} KiB to the terminal (goal 256)"),
            check(reload["max_rss_kib"] < PEAK_MEMORY_GOAL_KIB,
                  f"peak {reload['max_rss_kib']} KiB (goal under 4096)"),
        ]
        lines.append(f"- {name} reload typed ahead, tmux: " + "; ".join(checks))
    for _, name in OMM_ROWS:
        omm = by_label[f"{name} update 31,590 sets, no terminal"]
        checks = [f"CPU {omm['ratio']:.2f}x the NASA update",
                  check(omm["max_rss_kib"] < PEAK_MEMORY_GOAL_KIB,
                        f"peak {omm['max_rss_kib']} KiB (goal under 4096)")]
        if name == "CSV":
            checks[0] = check(omm["ratio"] <= CSV_CPU_RATIO_GOAL,
                              checks[0] + f" (goal {CSV_CPU_RATIO_GOAL:g}x)")
        lines.append(f"- {name} update, no terminal: " + "; ".join(checks))
    return "\n".join(lines)


def check_final_screen(figures, screens, work):
    """The tmux pane must end showing what the same run without a terminal
    prints as its final screen; returns a line for the report when not."""
    if figures["screen"] is None:
        return None
    run = figures["label"].replace(", tmux", "").replace(", no terminal", "")
    if run not in screens:
        screens[run] = figures["screen"]
        return None
    if screens[run] == figures["screen"]:
        return None
    path = os.path.join(work, "screen-mismatch-" + run.replace(" ", "-").replace(",", ""))
    with open(path, "wb") as out:
        out.write(screens[run] + b"\n----\n" + figures["screen"])
    return f"- MISMATCH: {run}: the terminal's final screen differs from the text screen ({path})"


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    measure_launcher, binary, work = (os.path.abspath(a) for a in sys.argv[1:4])
    repeats = int(sys.argv[4])
    results = []
    cpu_of = {}
    screens = {}
    mismatches = []
    # The floors run in a pane get a key they leave unread: tmux pastes no
    # empty buffer.
    with open(os.path.join(work, "keys-none"), "wb") as keys:
        keys.write(b"x")
    rows = plan(binary)
    for figures, (_, _, _, _, floor) in zip(measure_rows(rows, measure_launcher, work, repeats),
                                            rows):
        label = figures["label"]
        cpu_of[label] = figures["cpu"]
        if floor is not None:
            figures["ratio"] = figures["cpu"] / cpu_of[floor]
        mismatch = check_final_screen(figures, screens, work)
        if mismatch:
            mismatches.append(mismatch)
        results.append(figures)
    screen_check = "\n".join(mismatches) or (
        "- every tmux run ended showing the same screen as the run without a terminal")
    report = (f"Median of {repeats} runs each.\n\n" + format_table(results) +
              "\n\nGoals:\n" + goal_lines(results) +
              "\n\nFinal screens:\n" + screen_check + "\n")
    print(report)
    with open(os.path.join(work, "results.md"), "w") as out:
        out.write(report)


if __name__ == "__main__":
    main()
