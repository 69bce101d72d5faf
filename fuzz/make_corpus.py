#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz target into fuzz/corpus/.

Each seed is one or a few groups in the input format that der_cmp_fuzz.cpp
describes above GroupReader. Together they reach every branch of every
comparator (CI checks that with a coverage build); the fuzzer grows its own
corpus from them. Run it again after changing the seeds or the format:

    python3 fuzz/make_corpus.py
"""

import os
import struct

KINDS = ["octet", "printable", "ia5", "oid", "bmp", "universal", "bit",
         "integer"]
ELEM = {"oid": 4, "universal": 4, "bmp": 2}


def nbytes(kind, length):
    if kind == "bit":
        return (length + 7) // 8
    return length * ELEM.get(kind, 1)


def value(length=None, data=b"", null=False, copy=False, patch=None,
          negative=False, flip_sign=False):
    """One value. length None: the first value's count (not for the first).
    copy: start from the first value's bytes; patch (at, byte): replace one.
    negative: sign of the first value; flip_sign: a later one's differs."""
    return dict(length=length, data=data, null=null, copy=copy, patch=patch,
                negative=negative, flip_sign=flip_sign)


def group(kind, *vals, far=False):
    k = KINDS.index(kind)
    header = k | (8 if len(vals) == 3 else 0) | (0x30 if far else 0)
    out = bytearray([header])
    first_len = vals[0]["length"]
    for i, v in enumerate(vals):
        control = 0
        same = v["length"] is None
        assert not (i == 0 and same)
        if same:
            control |= 1
        if v["null"]:
            control |= 4
        if v["patch"] is not None:
            control |= 2 << 4
        elif v["copy"]:
            control |= 3 << 4
        if i == 0 and v["negative"]:
            control |= 0x40
        if i > 0 and v["flip_sign"]:
            control |= 0xC0
        out.append(control)
        if far:
            out += struct.pack(">I", v["length"])
            continue
        length = first_len if same else v["length"]
        if not same:
            out += struct.pack(">H", length)
        n = nbytes(kind, length)
        if n == 0 and v["null"]:
            continue
        have = min(n, nbytes(kind, first_len)) if (i > 0 and (v["copy"] or v["patch"] is not None)) else 0
        data = v["data"]
        assert len(data) == n - have, (kind, i, len(data), n, have)
        out += data
        if v["patch"] is not None:
            at, byte = v["patch"]
            out += struct.pack(">H", at) + bytes([byte])
    return bytes(out)


def pattern(n, seed):
    return bytes((seed * 37 + i * 11) & 0xFF for i in range(n))


SEEDS = {}

for kind in KINDS:
    e = lambda length: nbytes(kind, length)
    # Equal counts, contents decide; the third value equals the first.
    SEEDS[f"{kind}-equal-counts"] = group(
        kind, value(5, pattern(e(5), 1)), value(None, pattern(e(5), 2)),
        value(None, b"", copy=True))
    # Counts differ by a little, both ways, and one value is empty.
    SEEDS[f"{kind}-counts-differ"] = group(
        kind, value(2, pattern(e(2), 3)), value(5, pattern(e(5), 4)),
        value(0, b""))
    # Empty values, with null data and without.
    SEEDS[f"{kind}-empty"] = group(
        kind, value(0, null=True), value(None, null=True), value(None))
    # Counts 2^31 or more apart, and just less, in both directions.
    SEEDS[f"{kind}-far-counts"] = (
        group(kind, value(0), value(0x80000000), value(0xFFFFFFFF), far=True)
        + group(kind, value(0x7FFFFFFF), value(0), value(0x80000001),
                far=True))
    # Long values equal up to one late byte, the longest allowed among them.
    n = e(300 if kind != "bit" else 2407)
    SEEDS[f"{kind}-late-difference"] = group(
        kind, value(300 if kind != "bit" else 2407, pattern(n, 5)),
        value(None, b"", patch=(n - 1, 0xFF)), value(None, b"", copy=True))

# Bit strings: whole bytes only; a partial byte deciding, ignoring unused
# bits; whole bytes deciding before the partial byte is read.
SEEDS["bit-whole-bytes"] = group(
    "bit", value(16, b"\xf0\x0f"), value(None, b"", patch=(1, 0x10)))
SEEDS["bit-unused-bits-ignored"] = group(
    "bit", value(3, b"\xa0"), value(None, b"", patch=(0, 0xbf)),
    value(None, b"\xe0"))
SEEDS["bit-partial-byte-decides"] = group(
    "bit", value(12, b"\x5a\x5f"), value(None, b"", patch=(1, 0x40)),
    value(None, b"", patch=(1, 0x50)))
SEEDS["bit-whole-bytes-decide-first"] = group(
    "bit", value(13, b"\x01\xff"), value(None, b"\x02\x00"))

# Integers: signs differ both ways, and equal signs fall through to the
# magnitudes, for negative values too.
SEEDS["integer-signs"] = group(
    "integer", value(1, b"\x05", negative=True),
    value(None, b"", copy=True, flip_sign=True),
    value(100, pattern(100, 6), flip_sign=True))
SEEDS["integer-negative-magnitudes"] = group(
    "integer", value(1, b"\x05", negative=True), value(None, b"\x07"),
    value(2, b"\x01\x00"))

# Paths of the input format itself: copies from a longer or an empty first
# value, far counts that clash and are moved apart, and an input that ends
# inside a value (the rest reads as zero bytes).
SEEDS["format-copies"] = (
    group("octet", value(8, pattern(8, 7)), value(3, b"", copy=True),
          value(12, b"\x01\x02\x03\x04", copy=True))
    + group("bmp", value(0, null=True), value(2, b"\x00\x01\x00\x02",
                                                copy=True)))
SEEDS["format-far-clash"] = group(
    "universal", value(0x80000000), value(0x80000000), value(0x80000001),
    far=True)
SEEDS["format-truncated"] = group(
    "oid", value(10, pattern(40, 8)), value(None, pattern(40, 9)))[:12]

if __name__ == "__main__":
    out_dir = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                           "corpus")
    os.makedirs(out_dir, exist_ok=True)
    for name in os.listdir(out_dir):
        os.remove(os.path.join(out_dir, name))
    for name, data in sorted(SEEDS.items()):
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)
    print(f"wrote {len(SEEDS)} seeds to {out_dir}")
