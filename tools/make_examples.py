#!/usr/bin/env python3
"""Builds the demo files in examples/ from a snapshot of published NASA sets.

The old Keplerian file holds 14 amateur satellites with elements two weeks
older than the snapshot (epoch and mean anomaly moved back along the orbit),
so that updating it from nasa.txt, which holds the snapshot's sets for some of
them and a few others, shows a real refresh; amsat.txt holds the same sets as
an AMSAT labelled bulletin.

Usage: tools/make_examples.py ../shared/data/active.txt examples/
"""
import sys

# name in the old file, name line in the snapshot, line 11 (downlink MHz), line 15 (mode schedule)
SLOTS = [
    ("AO-7", "OSCAR 7 (AO-7)", "145.9775", "BBBBAAA"),
    ("UO-11", "UOSAT 2 (UO-11)", "145.826", "XXXXXXX"),
    ("AO-27", "EYESAT A (AO-27)", "436.795", "JJJJJJJ"),
    ("FO-29", "JAS-2 (FO-29)", "435.850", "JJJJJJJ"),
    ("ISS", "ISS (ZARYA)", "145.800", "VVVVVVV"),
    ("SO-50", "SAUDISAT 1C (SO-50)", "436.795", "VUVUVUV"),
    ("NOAA-15", "NOAA 15", "137.620", "APTAPTA"),
    ("NOAA-18", "NOAA 18", "137.9125", "APTAPTA"),
    ("NOAA-19", "NOAA 19", "137.100", "APTAPTA"),
    ("AO-73", "FUNCUBE-1 (AO-73)", "145.935", "BBBBBBB"),
    ("AO-85", "RADFXSAT (FOX-1B)", "145.980", "UVUVUVU"),
    ("AO-92", "FOX-1D (AO-92)", "145.880", "UVUVUVU"),
    ("CAS-4A", "ZHUHAI-1 01 (CAS-4A)", "145.855", "UVUVUVU"),
    ("XW-2A", "XW-2A", "145.665", "UVUVUVU"),
]
# Satellites of the old file that the element file refreshes.
REFRESHED = ["OSCAR 7 (AO-7)", "EYESAT A (AO-27)", "JAS-2 (FO-29)", "ISS (ZARYA)",
             "SAUDISAT 1C (SO-50)", "NOAA 15", "NOAA 19", "FOX-1D (AO-92)", "XW-2A"]
# Other satellites in the element file, offered in a reload.
OTHERS = ["CALSPHERE 1", "HST", "NOAA 18", "CUBEBUG-2 (LO-74)", "LILACSAT-2", "NAYIF-1 (EO-88)",
          "MAYA-1", "DIWATA-2B", "LAPAN-A2"]
DAYS_BACK = 14.25
QTH_YEAR = 20


def read_sets(path):
    lines = open(path, "rb").read().decode("latin-1").split("\r\n")
    sets = {}
    for i in range(0, len(lines) - 2, 3):
        sets[lines[i].rstrip()] = (lines[i], lines[i + 1], lines[i + 2])
    return sets


def older_record(name, sat, downlink, modes):
    """The 17 record lines of a set moved DAYS_BACK days back along its orbit."""
    _, line1, line2 = sat
    year, day = int(line1[18:20]), float(line1[20:32])
    mean_motion = float(line2[52:63])
    anomaly = (float(line2[43:51]) - mean_motion * DAYS_BACK * 360.0) % 360.0
    revolution = int(line2[63:68]) - int(mean_motion * DAYS_BACK)
    day -= DAYS_BACK
    assert year == QTH_YEAR
    return [name, line1[2:8], "%12.6f" % day, line2[8:16], line2[17:25], "." + line2[26:33],
            line2[34:42], "%8.4f" % anomaly, line2[51:63], line1[33:43], downlink, "0.0",
            "180.0", "%5d" % revolution, modes, "1", "1"]


def labelled(label, value, unit=""):
    """A bulletin line: the value ends in column 31, the unit follows it."""
    line = label + ":"
    line += " " * max(1, 31 - len(line) - len(value)) + value
    return line + " " + unit if unit else line


def amsat_block(sat):
    """The labelled block of one two-line set, as the AMSAT bulletins give it."""
    name, line1, line2 = sat
    value = float(line1[33:43])
    decay = next(d for d in ("%.*e" % (n, value) for n in range(2, 9)) if float(d) == value)
    return ["Satellite: " + name.rstrip(),
            "Catalog number: " + line1[2:7],
            "Epoch time:      " + line1[18:32],
            labelled("Element set", line1[64:68].strip()),
            labelled("Inclination", line2[8:16].strip(), "deg"),
            labelled("RA of node", line2[17:25].strip(), "deg"),
            labelled("Eccentricity", "0." + line2[26:33]),
            labelled("Arg of perigee", line2[34:42].strip(), "deg"),
            labelled("Mean anomaly", line2[43:51].strip(), "deg"),
            labelled("Mean motion", line2[52:63].strip(), "rev/day"),
            labelled("Decay rate", decay, "rev/day^2"),
            labelled("Epoch rev", line2[63:68].strip()),
            labelled("Checksum", str(sum(int(c) for c in line2 if c.isdigit()))),
            ""]


BULLETIN_HEADER = ["From: orbits@example.org", "Subject: [orbits] ORBITAL ELEMENTS 300.AMSAT", "",
                   "HR AMSAT ORBITAL ELEMENTS FOR THE AMATEUR RADIO SATELLITES",
                   "FROM WA5QGD FORT WORTH,TX October 26, 2020", "TO ALL RADIO AMATEURS BT", ""]
BULLETIN_FOOTER = ["/EX", ""]


def crlf(lines):
    return "".join(line + "\r\n" for line in lines).encode("latin-1")


def main(source, folder):
    sets = read_sets(source)
    old = []
    for name, source_name, downlink, modes in SLOTS:
        old += older_record(name, sets[source_name], downlink, modes)
    open(folder + "/KEPC.DAT", "wb").write(crlf(old))
    open(folder + "/qthc.dat", "wb").write(crlf(
        ["Demo station", "Latitude 51.4779", "Longitude -0.0015", "Height 46", str(QTH_YEAR)]))
    order = [REFRESHED[0], OTHERS[0], REFRESHED[1], REFRESHED[2], OTHERS[1], REFRESHED[3],
             OTHERS[2], REFRESHED[4], REFRESHED[5], OTHERS[3], REFRESHED[6], OTHERS[4],
             OTHERS[5], REFRESHED[7], OTHERS[6], OTHERS[7], REFRESHED[8], OTHERS[8]]
    nasa = []
    for name in order:
        nasa += list(sets[name])
    open(folder + "/nasa.txt", "wb").write(crlf(nasa))
    amsat = list(BULLETIN_HEADER)
    for name in order:
        amsat += amsat_block(sets[name])
    open(folder + "/amsat.txt", "wb").write(crlf(amsat + BULLETIN_FOOTER))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
