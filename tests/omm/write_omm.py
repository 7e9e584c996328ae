#!/usr/bin/env python3
"""Writes the element sets of a NASA two-line file in every OMM encoding.

Each set becomes one message with the fields the main public source
publishes, their values taken from the two-line columns. A number is
written in one of many equal decimal forms, chosen in turn from set to set
and field to field: with and without a leading zero (.0007522, 0.0007522),
with an exponent (6.43E-6, .4829E-4, 5.16E1, 7.522e-4), with trailing
zeros, and with more digits than its two-line field that round back to it
(half a unit below, rounded away from zero, or a tail well under half).
The epoch becomes the UTC date and time the day count stands for, to the
microsecond, which is exact for a fraction of eight decimals.

The encodings: csv (the main source's header and column order, RFC 4180
quoting for names that need it and for some that do not, CR LF),
json-numbers (numbers as JSON numbers, so only the forms JSON allows),
json-strings (every value a string, indented), xml (an <ndm> of <omm>s in
the CCSDS layout) and kvn (KEY = value lines, a message per
CCSDS_OMM_VERS).

With --published, each number is written in the one form the main source
writes it in instead (15.49203550, .0007522, .4829E-4; JSON: 0.0007522,
4.829E-5), as the bench reads them.

Usage: write_omm.py [--published] TWO_LINE_FILE OUT_DIR
                                              writes OUT_DIR/sets.ENCODING
This reads no code of the program: it is the independent side of the
differential test and the bench's OMM inputs.
"""

import datetime
import decimal
import json
import os
import sys

FIELDS = ["OBJECT_NAME", "OBJECT_ID", "EPOCH", "MEAN_MOTION", "ECCENTRICITY", "INCLINATION",
          "RA_OF_ASC_NODE", "ARG_OF_PERICENTER", "MEAN_ANOMALY", "EPHEMERIS_TYPE",
          "CLASSIFICATION_TYPE", "NORAD_CAT_ID", "ELEMENT_SET_NO", "REV_AT_EPOCH", "BSTAR",
          "MEAN_MOTION_DOT", "MEAN_MOTION_DDOT"]
TEXT_FIELDS = {"OBJECT_NAME", "OBJECT_ID", "EPOCH", "CLASSIFICATION_TYPE"}
INTEGER_FIELDS = {"EPHEMERIS_TYPE", "NORAD_CAT_ID", "ELEMENT_SET_NO", "REV_AT_EPOCH"}
ENCODINGS = ["csv", "json-numbers", "json-strings", "xml", "kvn"]
D = decimal.Decimal


def read_sets(path):
    """The (name, line 1, line 2) text triples of a file of named two-line sets."""
    text = open(path, "rb").read().decode("ascii")
    lines = text.replace("\r\n", "\n").split("\n")
    while lines and lines[-1] == "":
        lines.pop()
    return [tuple(lines[i:i + 3]) for i in range(0, len(lines) - 2, 3)]


def assumed_point(field):
    """A two-line field of the form ' 12345-3' (a mantissa with its point
    assumed before it, and a power of ten) as a Decimal."""
    field = field.strip()
    if not field:
        return D(0)
    sign = "-" if field[0] == "-" else ""
    field = field.lstrip("+-")
    mantissa, exponent = field[:-2], field[-2:]
    return D(f"{sign}0.{mantissa}E{exponent}")


def international_designator(field):
    field = field.strip()
    if len(field) < 5:
        return field
    year = int(field[:2])
    return f"{1900 + year if year >= 57 else 2000 + year}-{field[2:5]}{field[5:]}"


def iso_epoch(field):
    """YYDDD.DDDDDDDD as the UTC date and time, to the microsecond."""
    year = int(field[:2])
    year += 1900 if year >= 57 else 2000
    day = D(field[2:].strip())
    whole_day = int(day)
    microseconds = (day - whole_day) * 86400 * 1000000
    if microseconds != microseconds.to_integral_value():
        raise ValueError(f"epoch {field} is no whole microsecond")
    moment = datetime.datetime(year, 1, 1) + datetime.timedelta(
        days=whole_day - 1, microseconds=int(microseconds))
    return moment.strftime("%Y-%m-%dT%H:%M:%S.%f")


def message(name, line1, line2):
    """The set's fields: text for the text fields, (Decimal, decimals of its
    two-line field) for the numbers."""
    def number(text, decimals):
        return (D(text.strip()), decimals)
    return {
        "OBJECT_NAME": name.rstrip(" "),
        "OBJECT_ID": international_designator(line1[9:17]),
        "EPOCH": iso_epoch(line1[18:32]),
        "MEAN_MOTION": number(line2[52:63], 8),
        "ECCENTRICITY": number("0." + line2[26:33], 7),
        "INCLINATION": number(line2[8:16], 4),
        "RA_OF_ASC_NODE": number(line2[17:25], 4),
        "ARG_OF_PERICENTER": number(line2[34:42], 4),
        "MEAN_ANOMALY": number(line2[43:51], 4),
        "EPHEMERIS_TYPE": number(line1[62], 0),
        "CLASSIFICATION_TYPE": line1[7],
        "NORAD_CAT_ID": number(line1[2:7], 0),
        "ELEMENT_SET_NO": number(line1[64:68], 0),
        "REV_AT_EPOCH": number(line2[63:68], 0),
        "BSTAR": (assumed_point(line1[53:61]), 9),
        "MEAN_MOTION_DOT": number(line1[33:43].replace(" ", ""), 8),
        "MEAN_MOTION_DDOT": (assumed_point(line1[44:52]), 9),
    }


def plain(value):
    text = format(value, "f")
    return text


def without_leading_zero(value):
    text = plain(value)
    if text.startswith("0."):
        return text[1:]
    if text.startswith("-0."):
        return "-" + text[2:]
    return text


def exponent_form(value, leading_point=False, letter="E"):
    sign, digits, exponent = value.normalize().as_tuple()
    mantissa = "".join(map(str, digits))
    power = exponent + len(mantissa) - 1
    sign = "-" if sign else ""
    if leading_point:
        return f"{sign}.{mantissa}{letter}{power + 1}"
    rest = "." + mantissa[1:] if len(mantissa) > 1 else ""
    return f"{sign}{mantissa[0]}{rest}{letter}{power}"


def number_forms(value, decimals, json_number):
    """Equal ways to write `value`, and ways with more digits than its field
    that round back to it; only those JSON allows for a JSON number."""
    if value == 0 and value.is_signed():
        # A two-line field of -.00000000 is a value just below zero, rounded.
        tiny = D(-4).scaleb(-decimals - 1)
        forms = [plain(tiny), exponent_form(tiny), exponent_form(tiny, leading_point=True)]
    elif value == 0:
        forms = ["0", "0.0", "0E0", ".0" + "0" * decimals]
    else:
        unit = D(1).scaleb(-decimals)
        toward_zero = -1 if value > 0 else 1
        half_below = value + toward_zero * unit / 2  # rounds away from zero, back to value
        small_tail = value - toward_zero * unit * D("0.41")
        forms = [without_leading_zero(value), plain(value), exponent_form(value),
                 exponent_form(value, leading_point=True), exponent_form(value, letter="e"),
                 plain(value) + "00", plain(half_below), plain(small_tail)]
        if decimals == 0:
            forms = [plain(value)]
    if json_number:
        forms = [form for form in forms if not form.lstrip("-").startswith(".")]
    return forms


# The field whose values the main source writes with an exponent (.4829E-4).
EXPONENT_FIELDS = {"BSTAR", "MEAN_MOTION_DOT", "MEAN_MOTION_DDOT"}


def published_form(name, value, decimals, json_number):
    """The one form the main source writes a field's numbers in."""
    if value == 0 and value.is_signed():
        return number_forms(value, decimals, json_number)[0]
    if name in EXPONENT_FIELDS:
        if value == 0:
            return "0"
        return exponent_form(value, leading_point=not json_number)
    return plain(value) if json_number else without_leading_zero(value)


def written_values(fields, index, json_number=False, published=False):
    """Every field's text, the numbers in the forms taken in turn, or each
    in the one form the main source writes when `published`."""
    values = {}
    for position, name in enumerate(FIELDS):
        field = fields[name]
        if name in TEXT_FIELDS:
            values[name] = field
            continue
        value, decimals = field
        if name in INTEGER_FIELDS:
            values[name] = str(int(value))
            continue
        if published:
            values[name] = published_form(name, value, decimals, json_number)
            continue
        forms = number_forms(value, decimals, json_number)
        values[name] = forms[(index + position) % len(forms)]
    return values


def csv_value(text, index, published):
    """Quoted when it must be, and, but for the main source's own form, now
    and then when it need not be."""
    if any(c in text for c in ',"\r\n') or (not published and index % 7 == 0):
        return '"' + text.replace('"', '""') + '"'
    return text


def csv_document(messages, published):
    rows = [",".join(FIELDS)]
    for index, fields in enumerate(messages):
        values = written_values(fields, index, published=published)
        rows.append(",".join(csv_value(values[name], index, published) if name in TEXT_FIELDS
                             else values[name] for name in FIELDS))
    return "\r\n".join(rows) + "\r\n"


def json_numbers_document(messages, published):
    objects = []
    for index, fields in enumerate(messages):
        values = written_values(fields, index, json_number=True, published=published)
        members = []
        for name in FIELDS:
            text = json.dumps(values[name]) if name in TEXT_FIELDS else values[name]
            members.append(f'"{name}":{text}')
        objects.append("{" + ",".join(members) + "}")
    return "[" + ",\n".join(objects) + "]\n"


def json_strings_document(messages, published):
    objects = [{"CCSDS_OMM_VERS": "2.0", **written_values(fields, index, published=published),
                "DECAYED": None} for index, fields in enumerate(messages)]
    return json.dumps(objects, indent=2) + "\n"


def xml_text(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def xml_document(messages, published):
    groups = [("metadata", FIELDS[0:2]), ("meanElements", FIELDS[2:9]),
              ("tleParameters", FIELDS[9:])]
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<ndm xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
           'xsi:noNamespaceSchemaLocation="https://sanaregistry.org/r/ndmxml_unqualified/'
           'ndmxml-2.0.0-master-2.0.xsd">']
    for index, fields in enumerate(messages):
        values = written_values(fields, index, published=published)
        out.append(' <omm id="CCSDS_OMM_VERS" version="2.0">')
        out.append('  <header><CREATION_DATE/><ORIGINATOR/></header>')
        out.append('  <body><segment>')
        for group, names in groups:
            if group == "meanElements":
                out.append("   <data>")
            out.append(f"   <{group}>")
            for name in names:
                out.append(f"    <{name}>{xml_text(values[name])}</{name}>")
                if name == "OBJECT_ID":
                    out += ["    <CENTER_NAME>EARTH</CENTER_NAME>", "    <REF_FRAME>TEME</REF_FRAME>",
                            "    <TIME_SYSTEM>UTC</TIME_SYSTEM>",
                            "    <MEAN_ELEMENT_THEORY>SGP4</MEAN_ELEMENT_THEORY>"]
            out.append(f"   </{group}>")
        out.append("   </data>")
        out.append("  </segment></body>")
        out.append(" </omm>")
    out.append("</ndm>")
    return "\n".join(out) + "\n"


def kvn_document(messages, published):
    out = []
    for index, fields in enumerate(messages):
        values = written_values(fields, index, published=published)
        out += ["CCSDS_OMM_VERS = 2.0", "CREATION_DATE = 2020-10-27T00:00:00",
                "ORIGINATOR = 18 SPCS"]
        for name in FIELDS:
            out.append(f"{name} = {values[name]}")
            if name == "OBJECT_ID":
                out += ["CENTER_NAME = EARTH", "REF_FRAME = TEME", "TIME_SYSTEM = UTC",
                        "MEAN_ELEMENT_THEORY = SGP4"]
        out.append("")
    return "\n".join(out)


WRITERS = {"csv": csv_document, "json-numbers": json_numbers_document,
           "json-strings": json_strings_document, "xml": xml_document, "kvn": kvn_document}


def documents(sets, published=False):
    """Each encoding's bytes for the (name, line 1, line 2) sets, the numbers
    in their many forms, or as the main source writes them when `published`."""
    messages = [message(*s) for s in sets]
    return {encoding: WRITERS[encoding](messages, published).encode("utf-8")
            for encoding in ENCODINGS}


def main():
    arguments = sys.argv[1:]
    published = arguments[:1] == ["--published"]
    if published:
        arguments = arguments[1:]
    if len(arguments) != 2:
        sys.exit(__doc__)
    source, out_dir = arguments
    os.makedirs(out_dir, exist_ok=True)
    for encoding, data in documents(read_sets(source), published).items():
        with open(os.path.join(out_dir, f"sets.{encoding}"), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
