#!/usr/bin/env python3
"""Times the release binary as whole processes and prints the table of figures.

Every run is a fresh process; each is repeated RUNS times, in rounds that
run every row once in an order shuffled anew each round (a fixed order gives
each row the same predecessor, whose traces in the caches and the machine's
pace it then always inherits). The median of each figure is reported, and a
row's ratio to its floor is the median of the ratios taken within each round.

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
- The scan floor (scan_floor.cpp) reads a file once, in the chunks the
  program reads, and looks at every byte once in one SIMD pass: what no
  reader of the file can go below. Each large row shows its ratio to the
  scan floor of its input too.
- Each update run's new file must be the same, byte for byte, in every
  round and in every encoding of the same sets.
- As a check that the runs measured are sound, the pane's final contents
  (tmux capture-pane, rows 1 to 25; the program leaves the cursor on row 26)
  must equal the final screen that the same run prints without a terminal.

Usage: bench.py MEASURE BINARY SCAN_FLOOR WORK_DIR RUNS
"""

import hashlib
import json
import os
import random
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
NASA_UPDATE_CPU_RATIO_GOAL = 2.0  # the two-line update against cat, at every size
SMALL_CPU_RATIO_GOAL = 2.0   # the 10-set update against /bin/true
RELOAD_CPU_RATIO_GOAL = 5.0  # the typed-ahead reload in a terminal against cat
# The OMM encodings' update rows, held against the two-line update of the
# same sets, with the goal of each ratio.
OMM_ROWS = (("csv", "CSV", 1.3), ("json", "JSON", 6.0), ("xml", "XML", 30.0), ("kvn", "KVN", 3.0))
# Every encoding's peak memory stays this close to the two-line update's.
OMM_MEMORY_SLACK_KIB = 2 * 1024
BIG, HUGE = "31,590", "1,000,000"
# ru_maxrss moves by a page or two between identical runs.
SAME_MEMORY_SLACK_KIB = 16
# A 10-set file fills only the first pages of the 64 KiB read buffer, which
# costs the large runs 128 KiB more (the buffer and the heap grown for it).
SMALL_FILE_MEMORY_SLACK_KIB = 128 + SAME_MEMORY_SLACK_KIB


def program_command(binary, input_name, old_file="KEPC.DAT"):
    return [binary, input_name, "KEPC.NEW", old_file]


def new_file_digest(command, work):
    """The digest of the new file a program run wrote, None for a floor."""
    if "KEPC.NEW" not in command:
        return None
    with open(os.path.join(work, "KEPC.NEW"), "rb") as new_file:
        return hashlib.sha256(new_file.read()).hexdigest()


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
    figures["digest"] = new_file_digest(command, work)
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
    figures["digest"] = new_file_digest(command, work)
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


def median_figures(label, runs):
    statuses = {r["status"] for r in runs}
    if statuses != {0}:
        raise RuntimeError(f"{label}: exit statuses {sorted(statuses)}, expected 0")
    digests = {r["digest"] for r in runs}
    if len(digests) != 1:
        raise RuntimeError(f"{label}: the new file differs from one run to another")
    median = {key: statistics.median(r[key] for r in runs)
              for key in ("cpu", "wall", "max_rss_kib")}
    median["terminal_bytes"] = runs[0]["terminal_bytes"]
    median["screen"] = runs[0]["screen"]
    median["digest"] = runs[0]["digest"]
    median["label"] = label
    return median


def median_ratio(runs, row, floor):
    """The median over the rounds of the row's CPU time against its floor's in
    the same round."""
    if floor is None:
        return None
    return statistics.median(a["cpu"] / b["cpu"] for a, b in zip(runs[row], runs[floor]))


def measure_rows(rows, measure_launcher, work, repeats):
    """The median figures of every row. Every round runs each row once, in an
    order of its own (shuffled from a seed that is the round's number, so a
    bench run can be repeated), so that a machine that speeds up or slows down
    meanwhile shifts the program and its floor alike and no row always
    follows the same one."""
    runs = {row["label"]: [] for row in rows}
    for round_number in range(1, repeats + 1):
        print(f"  round {round_number} of {repeats}", file=sys.stderr, flush=True)
        order = list(rows)
        random.Random(round_number).shuffle(order)
        for row in order:
            runs[row["label"]].append(
                row["runner"](measure_launcher, row["command"], work, row["keys"]))
    medians = []
    for row in rows:
        figures = median_figures(row["label"], runs[row["label"]])
        figures["ratio"] = median_ratio(runs, row["label"], row["floor"])
        figures["scan_ratio"] = median_ratio(runs, row["label"], row["scan"])
        medians.append(figures)
    return medians


def row(label, runner, command, keys=None, floor=None, scan=None):
    return {"label": label, "runner": runner, "command": command, "keys": keys,
            "floor": floor, "scan": scan}


def floor_rows():
    """cat, the scan floor and /bin/true, run both ways where a terminal row
    is held against them.

    A process started in a tmux pane is slower on this kind of machine than
    one started beside the bench, whatever it does (the same update with its
    files redirected, in a pane, costs about a fifth more), so each terminal
    row is held against the floor run in a pane too."""
    rows = []
    for runner, suffix in ((run_without_terminal, ""), (run_in_tmux, ", tmux")):
        keys = None if runner is run_without_terminal else "keys-none"
        null = ["--output-to-null"]
        rows += [row(f"cat NASA {BIG} sets{suffix}", runner, null + ["cat", "nasa-big.txt"], keys),
                 row(f"cat AMSAT {BIG} sets{suffix}", runner, null + ["cat", "amsat-big.txt"],
                     keys),
                 row(f"/bin/true{suffix}", runner, null + ["/bin/true"], keys)]
    for name, input_name in (("NASA", "nasa-huge.txt"), ("CSV", "csv-huge.txt")):
        rows.append(row(f"cat {name} {HUGE} sets", run_without_terminal,
                        ["--output-to-null", "cat", input_name]))
    return rows


def scan_rows(scan_floor):
    """The scan floor of every large input read without a terminal."""
    inputs = [("NASA", BIG, "nasa-big.txt"), ("NASA", HUGE, "nasa-huge.txt")]
    inputs += [(name, BIG, f"{fmt}-big.txt") for fmt, name, _ in OMM_ROWS]
    inputs += [("CSV", HUGE, "csv-huge.txt")]
    return [row(f"scan floor {name} {sets} sets", run_without_terminal,
                ["--output-to-null", scan_floor, input_name])
            for name, sets, input_name in inputs]


def program_rows(binary):
    rows = []
    for fmt, name in (("nasa", "NASA"), ("amsat", "AMSAT")):
        for where, runner, suffix in (("no terminal", run_without_terminal, ""),
                                      ("tmux", run_in_tmux, ", tmux")):
            floor = f"cat {name} {BIG} sets{suffix}"
            scan = f"scan floor {name} {BIG} sets" if fmt == "nasa" else None
            rows.append(row(f"{name} update {BIG} sets, {where}", runner,
                            program_command(binary, f"{fmt}-big.txt"), f"keys-update-{fmt}",
                            floor, scan))
            rows.append(row(f"{name} update 10 sets, {where}", runner,
                            program_command(binary, f"{fmt}-small.txt"), f"keys-update-{fmt}",
                            f"/bin/true{suffix}"))
            rows.append(row(f"{name} reload {BIG} sets, {where}", runner,
                            program_command(binary, f"{fmt}-big.txt"), f"keys-reload-{fmt}",
                            floor))
    rows.append(row(f"NASA update {HUGE} sets, no terminal", run_without_terminal,
                    program_command(binary, "nasa-huge.txt", "KEPC-huge.DAT"), "keys-update-nasa",
                    f"cat NASA {HUGE} sets", f"scan floor NASA {HUGE} sets"))
    # The same sets in the OMM encodings, read as the NASA family (answer N).
    for fmt, name, _ in OMM_ROWS:
        rows.append(row(f"{name} update {BIG} sets, no terminal", run_without_terminal,
                        program_command(binary, f"{fmt}-big.txt"), "keys-update-nasa",
                        f"NASA update {BIG} sets, no terminal", f"scan floor {name} {BIG} sets"))
    rows.append(row(f"CSV update {HUGE} sets, no terminal", run_without_terminal,
                    program_command(binary, "csv-huge.txt", "KEPC-huge.DAT"), "keys-update-nasa",
                    f"NASA update {HUGE} sets, no terminal", f"scan floor CSV {HUGE} sets"))
    return rows


def plan(binary, scan_floor):
    """Every row: its label, how it runs, its command and keys, and the
    labels of the floor and the scan floor it is held against."""
    return floor_rows() + scan_rows(scan_floor) + program_rows(binary)


def format_table(results):
    lines = ["| Run | CPU ms | Wall ms | Peak RSS KiB | Terminal bytes | CPU / floor | CPU / scan |",
             "|---|---:|---:|---:|---:|---:|---:|"]

    def ratio(value):
        return "" if value is None else f"{value:.2f}"

    for r in results:
        sent = "" if r["terminal_bytes"] is None else f"{r['terminal_bytes']:,}"
        lines.append(f"| {r['label']} | {r['cpu'] * 1000:.1f} | {r['wall'] * 1000:.1f} | "
                     f"{r['max_rss_kib']:,} | {sent} | {ratio(r['ratio'])} | "
                     f"{ratio(r['scan_ratio'])} |")
    return "\n".join(lines)


def check(ok, text):
    return ("ok " if ok else "MISSED ") + text


def update_goal_lines(by_label):
    lines = []
    for name in ("NASA", "AMSAT"):
        goal = NASA_UPDATE_CPU_RATIO_GOAL if name == "NASA" else UPDATE_CPU_RATIO_GOAL
        for where in ("no terminal", "tmux"):
            big = by_label[f"{name} update {BIG} sets, {where}"]
            small = by_label[f"{name} update 10 sets, {where}"]
            drift = big["max_rss_kib"] - small["max_rss_kib"]
            checks = [
                check(big["ratio"] <= goal, f"CPU {big['ratio']:.2f}x cat (goal {goal:g}x)"),
                check(small["ratio"] <= SMALL_CPU_RATIO_GOAL,
                      f"10 sets {small['ratio']:.2f}x /bin/true (goal {SMALL_CPU_RATIO_GOAL:g}x)"),
                check(big["terminal_bytes"] <= UPDATE_TERMINAL_BYTES_GOAL,
                      f"{big['terminal_bytes'] / 1024:.1f} KiB to the terminal (goal 64)"),
                check(big["max_rss_kib"] < PEAK_MEMORY_GOAL_KIB,
                      f"peak {big['max_rss_kib']} KiB (goal under 4096)"),
                check(abs(drift) <= SMALL_FILE_MEMORY_SLACK_KIB,
                      f"10 sets {small['max_rss_kib']} KiB, {BIG} sets {big['max_rss_kib']} KiB"),
            ]
            lines.append(f"- {name} update, {where}: " + "; ".join(checks))
        reload = by_label[f"{name} reload {BIG} sets, tmux"]
        checks = [
            check(reload["ratio"] <= RELOAD_CPU_RATIO_GOAL,
                  f"CPU {reload['ratio']:.2f}x cat (goal {RELOAD_CPU_RATIO_GOAL:g}x)"),
            check(reload["terminal_bytes"] <= RELOAD_TERMINAL_BYTES_GOAL,
                  f"{reload['terminal_bytes'] / 1024:.1f} KiB to the terminal (goal 256)"),
            check(reload["max_rss_kib"] < PEAK_MEMORY_GOAL_KIB,
                  f"peak {reload['max_rss_kib']} KiB (goal under 4096)"),
        ]
        lines.append(f"- {name} reload typed ahead, tmux: " + "; ".join(checks))
    huge = by_label[f"NASA update {HUGE} sets, no terminal"]
    big = by_label[f"NASA update {BIG} sets, no terminal"]
    lines.append(f"- NASA update {HUGE} sets, no terminal: " + "; ".join([
        check(huge["ratio"] <= NASA_UPDATE_CPU_RATIO_GOAL,
              f"CPU {huge['ratio']:.2f}x cat (goal {NASA_UPDATE_CPU_RATIO_GOAL:g}x)"),
        check(abs(huge["max_rss_kib"] - big["max_rss_kib"]) <= SAME_MEMORY_SLACK_KIB,
              f"peak {huge['max_rss_kib']} KiB, {BIG} sets {big['max_rss_kib']} KiB")]))
    return lines


def omm_goal_lines(by_label):
    """Each encoding against the two-line update of the same sets: its CPU
    goal, its peak memory and its new file."""
    lines = []
    for sets in (BIG, HUGE):
        nasa = by_label[f"NASA update {sets} sets, no terminal"]
        for _, name, goal in OMM_ROWS:
            omm = by_label.get(f"{name} update {sets} sets, no terminal")
            if omm is None:
                continue
            memory = omm["max_rss_kib"] - nasa["max_rss_kib"]
            lines.append(f"- {name} update {sets} sets, no terminal: " + "; ".join([
                check(omm["ratio"] <= goal, f"CPU {omm['ratio']:.2f}x the NASA update "
                                            f"(goal {goal:g}x)"),
                check(memory <= OMM_MEMORY_SLACK_KIB,
                      f"peak {omm['max_rss_kib']} KiB, {memory:+,} KiB against the NASA "
                      f"update (goal within {OMM_MEMORY_SLACK_KIB})"),
                check(omm["digest"] == nasa["digest"], "the new file the same as the NASA one's")]))
    return lines


def goal_lines(results):
    by_label = {r["label"]: r for r in results}
    return "\n".join(update_goal_lines(by_label) + omm_goal_lines(by_label))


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
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    measure_launcher, binary, scan_floor, work = (os.path.abspath(a) for a in sys.argv[1:5])
    repeats = int(sys.argv[5])
    results = []
    screens = {}
    mismatches = []
    # The floors run in a pane get a key they leave unread: tmux pastes no
    # empty buffer.
    with open(os.path.join(work, "keys-none"), "wb") as keys:
        keys.write(b"x")
    for figures in measure_rows(plan(binary, scan_floor), measure_launcher, work, repeats):
        mismatch = check_final_screen(figures, screens, work)
        if mismatch:
            mismatches.append(mismatch)
        results.append(figures)
    screen_check = "\n".join(mismatches) or (
        "- every tmux run ended showing the same screen as the run without a terminal")
    report = (f"Median of {repeats} rounds, each running every row once in a shuffled order; "
              "the ratios are medians of each round's.\n\n" + format_table(results) +
              "\n\nGoals:\n" + goal_lines(results) +
              "\n\nFinal screens:\n" + screen_check + "\n")
    print(report)
    with open(os.path.join(work, "results.md"), "w") as out:
        out.write(report)


if __name__ == "__main__":
    main()
