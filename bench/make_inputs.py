#!/usr/bin/env python3
"""Builds the benchmark's input files from a file of NASA two-line sets.

The source (the project's tests/data/active.txt, 3,159 sets) is repeated
COPIES times; every set gets a catalog number of its own, 00001 upwards, in
columns 3-7 of both lines, and both line checksums are made right again. The
same sets are also written in the AMSAT labelled format, and in the OMM
encodings CSV, JSON, XML and KVN (by the differential test's converter,
tests/omm/write_omm.py, each number in the one form the main public source
writes it in). Beside
them: a
10-set cut of each, an old Keplerian file whose 14 slots carry catalog
numbers spread over the big input (the last one is the input's last set, so
an update run goes through the whole file), the QTH file, and the keys that
each run types.

Usage: make_inputs.py SOURCE KEPC.DAT QTHC.DAT WORK_DIR [COPIES]
"""

import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "omm"))
import write_omm  # noqa: E402

# The OMM inputs of the bench, each the big input in one encoding.
OMM_INPUTS = {"csv": "csv", "json": "json-numbers", "xml": "xml", "kvn": "kvn"}

CRLF = b"\r\n"
SLOTS = 14
LINES_PER_SLOT = 17
SMALL_SETS = 10
HUGE_SETS = 1_000_000
HUGE_CYCLE = 90_000
ENTER = b"\r"


def read_sets(path):
    """The (name, line1, line2) triples of a file of named two-line sets."""
    lines = open(path, "rb").read().split(CRLF)
    while lines and lines[-1] == b"":
        lines.pop()
    if len(lines) % 3 != 0:
        sys.exit(f"{path}: expected name line, line 1 and line 2 per set")
    return [tuple(lines[i:i + 3]) for i in range(0, len(lines), 3)]


def checksum(line):
    """The two-line format's modulo-10 checksum of columns 1-68."""
    total = 0
    for byte in line[:68]:
        if 48 <= byte <= 57:
            total += byte - 48
        elif byte == ord("-"):
            total += 1
    return str(total % 10).encode()


def renumber(line, catalog):
    line = line[:2] + catalog + line[7:]
    return line[:68] + checksum(line) + line[69:]


def big_sets(source_sets, copies):
    sets = []
    for copy in range(copies):
        for name, line1, line2 in source_sets:
            catalog = b"%05d" % (len(sets) + 1)
            sets.append((name, renumber(line1, catalog), renumber(line2, catalog)))
    return sets


def huge_sets(source_sets, count):
    """`count` sets, the source's over and over. Five digits cannot number a
    million sets apart, so their catalog numbers go round 00001 to 90000,
    but for the 14 sets that the old Keplerian file's slots match, spread
    over the whole input, which get 90001 to 90014: each slot is refreshed
    where its set stands, the last at the input's last set."""
    sets = []
    while len(sets) < count:
        for name, line1, line2 in source_sets[:count - len(sets)]:
            catalog = b"%05d" % (len(sets) % HUGE_CYCLE + 1)
            sets.append((name, renumber(line1, catalog), renumber(line2, catalog)))
    for slot, index in enumerate(matched_indices(sets)):
        name, line1, line2 = sets[index]
        catalog = b"%05d" % (HUGE_CYCLE + 1 + slot)
        sets[index] = (name, renumber(line1, catalog), renumber(line2, catalog))
    return sets


def nasa_bytes(sets):
    return b"".join(name + CRLF + line1 + CRLF + line2 + CRLF for name, line1, line2 in sets)


def amsat_block(name, line1, line2):
    """One set in the AMSAT labelled format: the epoch stands in columns 18-31."""
    decay = float(line1[33:43].replace(b" ", b"") or b"0")
    lines = [
        b"Satellite: " + name.rstrip(b" "),
        b"Catalog number: " + line1[2:7],
        b"Epoch time:      " + line1[18:32],
        b"Element set:     " + line1[64:68].strip(b" "),
        b"Inclination:       " + line2[8:16].strip(b" ") + b" deg",
        b"RA of node:        " + line2[17:25].strip(b" ") + b" deg",
        b"Eccentricity:     0." + line2[26:33],
        b"Arg of perigee:    " + line2[34:42].strip(b" ") + b" deg",
        b"Mean anomaly:      " + line2[43:51].strip(b" ") + b" deg",
        b"Mean motion:       " + line2[52:63].strip(b" ") + b" rev/day",
        b"Decay rate:      " + (b"%.2e" % decay) + b" rev/day^2",
        b"Epoch rev:          " + line2[63:68].strip(b" "),
        b"Checksum:          " + checksum(line1 + line2),
        b"",
    ]
    return CRLF.join(lines) + CRLF


def amsat_bytes(sets):
    header = b"Keplerian elements for the benchmark, AMSAT format" + CRLF + CRLF
    return header + b"".join(amsat_block(*s) for s in sets)


def matched_indices(sets):
    """14 sets that both readers take, spread evenly from the first to the last."""
    usable = [i for i, (name, _, _) in enumerate(sets) if asks_question(name, True)]
    return [usable[round(j * (len(usable) - 1) / (SLOTS - 1))] for j in range(SLOTS)]


def old_keplerian_file(template_path, sets):
    """The template's 14 slots with their catalog keys set to sets of the input."""
    lines = open(template_path, "rb").read().split(CRLF)
    for slot, index in enumerate(matched_indices(sets)):
        catalog_line = 1 + slot * LINES_PER_SLOT
        lines[catalog_line] = sets[index][1][2:8]
    return CRLF.join(lines)


def asks_question(name, nasa):
    """Whether the reader asks about this set in a reload run."""
    return not nasa or (name[:1] not in (b"1", b"2", b" ") and name != b"")


def reload_keys(sets, nasa, format_key):
    """N to every question before the middle set, then Y to 14 satellites."""
    middle = len(sets) // 2
    declined = sum(1 for name, _, _ in sets[:middle] if asks_question(name, nasa))
    return ENTER + b"R" + format_key + b"N" * declined + b"Y" * SLOTS


def write(path, data):
    with open(path, "wb") as out:
        out.write(data)


def main():
    if len(sys.argv) not in (5, 6):
        sys.exit(__doc__)
    source, template, qth, work = sys.argv[1:5]
    copies = int(sys.argv[5]) if len(sys.argv) == 6 else 10
    os.makedirs(work, exist_ok=True)
    sets = big_sets(read_sets(source), copies)
    small = sets[:SMALL_SETS]
    write(os.path.join(work, "nasa-big.txt"), nasa_bytes(sets))
    write(os.path.join(work, "nasa-small.txt"), nasa_bytes(small))
    write(os.path.join(work, "amsat-big.txt"), amsat_bytes(sets))
    write(os.path.join(work, "amsat-small.txt"), amsat_bytes(small))
    omm = write_omm.documents([tuple(part.decode() for part in s) for s in sets], published=True)
    for name, encoding in OMM_INPUTS.items():
        write(os.path.join(work, f"{name}-big.txt"), omm[encoding])
    huge = huge_sets(read_sets(source), HUGE_SETS)
    write(os.path.join(work, "nasa-huge.txt"), nasa_bytes(huge))
    huge_messages = [write_omm.message(*(part.decode() for part in s)) for s in huge]
    write(os.path.join(work, "csv-huge.txt"),
          write_omm.csv_document(huge_messages, True).encode("utf-8"))
    write(os.path.join(work, "KEPC-huge.DAT"), old_keplerian_file(template, huge))
    write(os.path.join(work, "KEPC.DAT"), old_keplerian_file(template, sets))
    write(os.path.join(work, "qthc.dat"), open(qth, "rb").read())
    write(os.path.join(work, "keys-update-nasa"), ENTER + b"UN")
    write(os.path.join(work, "keys-update-amsat"), ENTER + b"UA")
    write(os.path.join(work, "keys-reload-nasa"), reload_keys(sets, True, b"N"))
    write(os.path.join(work, "keys-reload-amsat"), reload_keys(sets, False, b"A"))
    json.dump({"sets": len(sets), "small_sets": len(small), "huge_sets": len(huge)},
              open(os.path.join(work, "inputs.json"), "w"))


if __name__ == "__main__":
    main()
