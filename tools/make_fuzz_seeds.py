#!/usr/bin/env python3
"""Writes starting inputs for the fuzz targets, cut from the real element sets
and the demo files, into FOLDER/<target>/. `make fuzz` minimises what the
fuzzers find from them into tests/fuzz/corpus/.

Each reader input starts with three header bytes: options (bit 0 reload,
bits 1-2 the QTH year) and two bytes of reload answers (a set bit is Y).
A number input starts with one byte: width / 2 in the high four bits,
decimals in the low four.

Usage: tools/make_fuzz_seeds.py FOLDER
"""
import os
import random
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def read(path):
    return open(os.path.join(ROOT, path), "rb").read()


def sets_of(data):
    lines = data.split(b"\r\n")
    return [lines[i:i + 3] for i in range(0, len(lines) - 2, 3)]


def crlf(lines):
    return b"".join(line + b"\r\n" for line in lines)


def amsat_block(name, line1, line2):
    """One labelled block carrying the values of a two-line set."""
    def field(line, first, last):
        return line[first - 1:last].strip()
    return [
        b"Satellite: " + name.rstrip(),
        b"Catalog number: " + field(line1, 3, 7),
        b"Epoch time:      " + field(line1, 19, 32),
        b"Element set:     " + field(line1, 65, 68),
        b"Inclination:     " + field(line2, 9, 16) + b" deg",
        b"RA of node:      " + field(line2, 18, 25) + b" deg",
        b"Eccentricity:    0." + field(line2, 27, 33),
        b"Arg of perigee:  " + field(line2, 35, 42) + b" deg",
        b"Mean anomaly:    " + field(line2, 44, 51) + b" deg",
        b"Mean motion:     " + field(line2, 53, 63) + b" rev/day",
        b"Decay rate:      " + field(line1, 34, 43) + b" rev/day^2",
        b"Epoch rev:       " + field(line2, 64, 68),
        b"Checksum:        " + field(line2, 69, 69),
        b"",
    ]


def variants(data):
    """The bytes as they are, with line feeds alone, and cut by a Ctrl-Z."""
    middle = len(data) // 2
    return [data, data.replace(b"\r\n", b"\n"), data[:middle] + b"\x1a" + data[middle:]]


def reader_seeds(rng, texts):
    headers = [b"\x00\xff\xff", b"\x01\xff\xff", b"\x01\x55\x55", b"\x03\x0f\xf0",
               b"\x05\x00\x80", b"\x07\xff\x7f"]
    seeds = []
    for text in texts:
        for data in variants(text):
            seeds.append(rng.choice(headers) + data)
    return seeds


def nasa_texts(rng, active, demo, verification):
    texts = [demo, verification]
    # Each set's comment line right before its line 1 serves as its name line.
    lines = verification.split(b"\r\n")
    kept = [line for i, line in enumerate(lines)
            if not line.startswith(b"#") or (i + 1 < len(lines) and lines[i + 1].startswith(b"1"))]
    texts.append(crlf(kept))
    active_sets = sets_of(active)
    for _ in range(12):
        start = rng.randrange(len(active_sets) - 20)
        texts.append(crlf(sum(active_sets[start:start + rng.randint(1, 16)], [])))
    return texts


def amsat_texts(rng, active, demo):
    texts = []
    header = [b"AMSAT ORBITAL ELEMENTS FOR THE MICROCOMPUTER", b"", b"Lines of text before the sets", b""]
    texts.append(crlf(header + sum((amsat_block(*s) for s in sets_of(demo)), [])))
    active_sets = sets_of(active)
    for _ in range(8):
        start = rng.randrange(len(active_sets) - 20)
        chosen = active_sets[start:start + rng.randint(1, 16)]
        texts.append(crlf(header + sum((amsat_block(*s) for s in chosen), [])))
    return texts


def old_file_seeds(old):
    lines = old.split(b"\r\n")[:238]
    filler = [b".", b".", b"1.000000000", b"1.000000000", b"2.000000000", b"0.010000000",
              b"3.000000000", b"4.000000000", b"5.0", b"6.0", b"145.0", b"0.0", b"180.0",
              b"10000", b"000A", b"1", b"2"]
    seeds = variants(old)
    seeds.append(crlf(lines + filler))                  # as the program writes it
    seeds.append(crlf(lines[:100]))                     # short
    seeds.append(crlf(lines[:17] + filler * 13))        # one satellite, the rest free
    seeds.append(crlf([line + b" " * 30 + b"x" * 60 for line in lines]))  # long lines
    seeds.append(crlf([(b". " if i % 17 == 0 else line) for i, line in enumerate(lines)]))
    return seeds


def qth_seeds(qth):
    lines = qth.split(b"\r\n")[:4]
    years = [b"20", b"93", b"  93", b"93.0", b"1993", b"0", b"99", b"92.5", b"9.3E$1",
             b"-1e-3", b"93 ", b"x93", b"", b"1e38"]
    seeds = variants(qth)
    seeds += [crlf(lines + [year]) for year in years]
    seeds.append(crlf(lines))
    return seeds


def number_seeds(rng, active):
    texts = [b"", b"   ", b".5", b"5.", b"-", b"93 ", b"1.5x", b"1e", b"1e99", b"\t5",
             b"  -12.5E-3", b"+7", b"1e5", b"289.94718838", b"9.9999999", b"-0.0000001",
             b"0.125", b"512.5", b"1E$3F", b"1.7014118346e38", b"2.9e-39", b"123456.789012"]
    sets = sets_of(active)
    for _ in range(20):
        _, line1, line2 = rng.choice(sets)
        texts += [line1[18:32].replace(b" ", b"0"), line2[51:63].strip(), line1[33:43].strip()]
    return [bytes([rng.randrange(256)]) + text for text in texts]


def write(folder, target, seeds):
    path = os.path.join(folder, target)
    os.makedirs(path, exist_ok=True)
    for index, seed in enumerate(seeds):
        open(os.path.join(path, "seed-%03d" % index), "wb").write(seed)


def main(folder):
    rng = random.Random(1993)
    active = read("tests/data/active.txt")
    verification = read("tests/data/sgp4-verification.tle")
    demo = read("examples/nasa.txt")
    write(folder, "nasa_reader", reader_seeds(rng, nasa_texts(rng, active, demo, verification)))
    write(folder, "amsat_reader", reader_seeds(rng, amsat_texts(rng, active, demo)))
    write(folder, "old_file", old_file_seeds(read("examples/KEPC.DAT")))
    write(folder, "qth_year", qth_seeds(read("examples/qthc.dat")))
    write(folder, "numbers", number_seeds(rng, active))


if __name__ == "__main__":
    main(sys.argv[1])
