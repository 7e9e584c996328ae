#!/usr/bin/env python3
"""Every OMM encoding of real element sets gives the Keplerian file that
their two-line sets give.

The sets of a NASA two-line file are written in every OMM encoding by
write_omm.py, and the program is run on each, as `solvarra -f nasa`, beside
the run on the two-line file itself; the new Keplerian files must be equal
byte for byte:
- update (-u): the sets are taken 14 at a time, each group as an input of
  its own beside an old file whose 14 slots carry the group's catalog
  numbers, so that every set refreshes a slot; and once the whole file, with
  an old file of 14 sets spread over it;
- reload (keys R and Y to each question): each group again, beside an old
  file whose slots match no set, so that each set is written with its own
  name. The
  two-line names are padded with blanks and the OMM names are not, so the
  names are compared without their trailing blanks.
The whole-file update and the first reload also run each input saved as
Notepad's "Unicode" (UTF-16 with a byte-order mark, either byte order), which
must give the file of the same input as it stands, byte for byte.
Sets whose name line begins with "1", "2" or a blank are no sets to the
two-line reader (their name line is dropped as one), so they stay out of the
groups.

Usage: differential_check.py SOLVARRA TWO_LINE_FILE KEPC.DAT QTHC.DAT WORK_DIR
Runs without a terminal (each run in a session of its own), several at once.
"""

import concurrent.futures
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import write_omm  # noqa: E402

CRLF = b"\r\n"
SLOTS = 14
LINES_PER_SLOT = 17
NASA = "nasa"
INPUTS = [NASA] + write_omm.ENCODINGS


def is_two_line_set(name):
    return name[:1] not in ("", "1", "2", " ")


def nasa_bytes(sets):
    return "".join(f"{name}\r\n{line1}\r\n{line2}\r\n" for name, line1, line2 in sets).encode()


# The byte orders of UTF-16 and the mark that begins a file in each.
UTF16_MARKS = {"utf-16-le": b"\xff\xfe", "utf-16-be": b"\xfe\xff"}


def write_inputs(directory, sets, unicode):
    os.makedirs(directory, exist_ok=True)
    files = {NASA: nasa_bytes(sets), **write_omm.documents(sets)}
    for name, data in list(files.items()):
        for codec, mark in UTF16_MARKS.items() if unicode else ():
            files[f"{name}.{codec}"] = mark + data.decode("utf-8").encode(codec)
    for name, data in files.items():
        with open(os.path.join(directory, name), "wb") as out:
            out.write(data)


def unicode_faults(binary, directory, input_name, reload, keys, expected):
    """The runs of the input's UTF-16 copies, if any, that do not give `expected`."""
    faults = []
    for codec in UTF16_MARKS:
        name = f"{input_name}.{codec}"
        if not os.path.exists(os.path.join(directory, name)):
            continue
        got, fault = run(binary, directory, name, reload, keys)
        if fault or got != expected:
            faults.append(f"{directory} {name}: {fault or first_difference(expected, got)}")
    return faults


def old_file(template, chosen):
    """The template's slots, the first ones keyed to the chosen sets."""
    lines = template.split(CRLF)
    for slot, (_, line1, _) in enumerate(chosen):
        lines[1 + slot * LINES_PER_SLOT] = line1[2:8].encode()
    return CRLF.join(lines)


def run(binary, directory, input_name, reload, keys):
    """The new Keplerian file of one run, or why there is none."""
    output = os.path.join(directory, "KEPC.NEW")
    if os.path.exists(output):
        os.remove(output)
    command = [binary, "-f", "nasa"] + ([] if reload else ["-u"]) + [input_name, "KEPC.NEW",
                                                                     "KEPC.DAT"]
    done = subprocess.run(command, cwd=directory, input=keys, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, start_new_session=True, timeout=120)
    if done.returncode != 0:
        screen = done.stdout.decode("latin-1").rstrip()
        return None, f"status {done.returncode}: {done.stderr.decode('latin-1')}{screen[-400:]}"
    with open(output, "rb") as new_file:
        return new_file.read(), None


def without_trailing_name_blanks(data):
    lines = data.split(CRLF)
    for start in range(0, len(lines) - 1, LINES_PER_SLOT):
        lines[start] = lines[start].rstrip(b" ")
    return CRLF.join(lines)


def first_difference(expected, got):
    expected_lines, got_lines = expected.split(CRLF), got.split(CRLF)
    for number, (want, have) in enumerate(zip(expected_lines, got_lines), start=1):
        if want != have:
            return f"line {number}: two-line {want!r}, OMM {have!r}"
    return f"{len(expected_lines)} lines from the two-line sets, {len(got_lines)} from OMM"


def compare_runs(binary, directory, reload, keys, check_nasa):
    """Runs every input in `directory`; the faults found."""
    nasa, fault = run(binary, directory, NASA, reload, keys)
    if fault:
        return [f"{directory} two-line run: {fault}"]
    faults = check_nasa(nasa) + unicode_faults(binary, directory, NASA, reload, keys, nasa)
    if reload:
        nasa = without_trailing_name_blanks(nasa)
    for encoding in write_omm.ENCODINGS:
        got, fault = run(binary, directory, encoding, reload, keys)
        if fault:
            faults.append(f"{directory} {encoding}: {fault}")
            continue
        faults += unicode_faults(binary, directory, encoding, reload, keys, got)
        if reload:
            got = without_trailing_name_blanks(got)
        if got != nasa:
            faults.append(f"{directory} {encoding}: {first_difference(nasa, got)}")
    return faults


def refreshes_every_slot(chosen):
    """A check that the two-line update took the chosen sets: each slot's
    inclination is its set's."""
    def check(data):
        lines = data.split(CRLF)
        for slot, (_, _, line2) in enumerate(chosen):
            if lines[slot * LINES_PER_SLOT + 3] != line2[8:16].encode():
                return [f"the two-line update did not refresh slot {slot + 1} from {line2[2:7]}"]
        return []
    return check


def takes_every_set(chosen):
    """A check that the two-line reload took the chosen sets, in order."""
    def check(data):
        lines = data.split(CRLF)
        names = [lines[slot * LINES_PER_SLOT] for slot in range(len(chosen))]
        if names != [name.encode() for name, _, _ in chosen]:
            return [f"the two-line reload took {names[:3]}..., not the sets given"]
        return []
    return check


def prepare(work, name, sets, old, qth, unicode=False):
    directory = os.path.join(work, name)
    write_inputs(directory, sets, unicode)
    with open(os.path.join(directory, "KEPC.DAT"), "wb") as out:
        out.write(old)
    shutil.copyfile(qth, os.path.join(directory, "qthc.dat"))
    return directory


def plan(sets, template, qth, work):
    """The runs: (directory, reload, keys, check) each."""
    usable = [s for s in sets if is_two_line_set(s[0])]
    groups = [usable[i:i + SLOTS] for i in range(0, len(usable), SLOTS)]
    # No slot of the reload's old file matches a set, so each set keeps its name.
    unkeyed = old_file(template, [("", "1 00000U", "")] * SLOTS)
    runs = []
    for number, group in enumerate(groups, start=1):
        update = prepare(work, f"update-{number:03}", group, old_file(template, group), qth)
        runs.append((update, False, b"", refreshes_every_slot(group)))
        reload = prepare(work, f"reload-{number:03}", group, unkeyed, qth, unicode=number == 1)
        runs.append((reload, True, b"R" + b"Y" * len(group), takes_every_set(group)))
    spread = [usable[round(j * (len(usable) - 1) / (SLOTS - 1))] for j in range(SLOTS)]
    whole = prepare(work, "update-whole-file", sets, old_file(template, spread), qth, unicode=True)
    runs.append((whole, False, b"", refreshes_every_slot(spread)))
    return runs


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    binary, source, template_path, qth, work = sys.argv[1:]
    binary = os.path.abspath(binary)
    shutil.rmtree(work, ignore_errors=True)
    sets = write_omm.read_sets(source)
    with open(template_path, "rb") as template_file:
        template = template_file.read()
    runs = plan(sets, template, qth, work)
    faults = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 2)) as pool:
        for found in pool.map(lambda r: compare_runs(binary, *r), runs):
            faults += found
    if faults:
        print(f"{len(faults)} runs differ from the two-line runs; the first ones:")
        print("\n".join(faults[:20]))
        sys.exit(1)
    print(f"{len(sets)} sets, {len(runs)} groups: every OMM encoding gives the two-line file")


if __name__ == "__main__":
    main()
