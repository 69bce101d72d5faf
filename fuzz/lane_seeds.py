#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""usage: lane_seeds.py CORPUS_DIR

Writes inputs for dercmp_codec_fuzz (der_codec_fuzz.cpp) that put each edge
character of the string types at every lane of 16-, 17-, 32- and
33-element contents, the sizes around one and two vectors of the decoders'
vector code (for the wide types also around their own vectors' counts of
elements), and OIDs of each arc length around the short OID path's
limits. Each file is named by its SHA-1, as libFuzzer names the corpus.

A refused character stands alone in a content of 'A's, at each place in
turn; the accepted ones fill a content together, rotated once for each, so
that each meets every place. The contents go to the decoder as fresh bytes;
UniversalStrings of 32 and 33 characters, longer than a fresh input may be,
are encoded from a record instead, and refused characters made in them by
changing one byte of the last accepted content.

The bytes are laid out as FuzzedDataProvider reads them: ConsumeBytes from
the front, every integer from the back, its first byte the last one.
"""
import hashlib, os, sys

# Step, kind (the index in dercmp_test::kAllKinds) and From, as in the target.
DECODE, ENCODE = 0, 1
PRINTABLE, IA5, OID, BMP, UNIVERSAL = 1, 2, 3, 4, 5
FRESH, PATCH = 0, 2
MAX_STEPS = 32  # steps the target reads from one input
MAX_INPUT = 96  # bytes of one fresh content
SIZES = (16, 17, 32, 33)
# ... and for the wide types, below one of their vectors (eight units,
# four characters) and around one and two.
WIDE_SIZES = {2: (1, 3, 4, 7, 8, 9), 4: (1, 2, 3, 4, 5, 8, 9)}

# (kind, bytes an element, refused edges, accepted edges)
TYPES = [
    # Around each range of the repertoire, its top-bit twins, and the
    # neighbours of space, = and ?.
    (PRINTABLE, 1,
     [0x00, 0x1F, 0x21, 0x22, 0x26, 0x2A, 0x3B, 0x3C, 0x3E, 0x40, 0x5B, 0x60,
      0x7B, 0x7F, 0x80, 0xA0, 0xA7, 0xBD, 0xC1, 0xE1, 0xFA, 0xFF],
     [0x20, 0x27, 0x29, 0x2B, 0x30, 0x39, 0x3A, 0x3D, 0x3F, 0x41, 0x5A, 0x61,
      0x7A]),
    (IA5, 1, [0x80, 0xC1, 0xFF], [0x00, 0x41, 0x7F]),
    # Surrogates at both ends of both halves; their neighbours, and units
    # with a surrogate's byte in the other place.
    (BMP, 2, [0xD800, 0xDBFF, 0xDC00, 0xDFFF],
     [0x0000, 0x00D8, 0xD7FF, 0xE000, 0xF800, 0xFFFF]),
    # Above 0x10FFFF (with the top bit set or not) and the surrogates, then
    # the accepted values on either side of them.
    (UNIVERSAL, 4, [0x00110000, 0x01000000, 0x7FFFFFFF, 0x80000000,
                    0xFFFFFFFF, 0xD800, 0xDFFF],
     [0x0000, 0xD7FF, 0xE000, 0xFFFF, 0x10000, 0x10FFFF]),
]


def be(value, width):
    return value.to_bytes(width, "big")


def fresh(kind, content):
    """A decode step of fresh bytes: (front bytes, back bytes in the order
    read)."""
    assert len(content) <= MAX_INPUT
    return content, [DECODE, kind, FRESH, len(content)]


def encode(kind, width, elements):
    """An encode step of a record (at most 48 elements); the target decodes
    what an accepted record encodes to."""
    back = [ENCODE, kind, len(elements)]
    for e in elements:
        back += list(be(e, width))
    return b"", back


def patch(kind, at, byte):
    """A decode step of the last accepted content of the kind, byte `at`
    changed."""
    return b"", [DECODE, kind, PATCH, at, byte]


def units(kind, width, refused, accepted):
    """The steps of one kind, in units that stay together in an input: a
    fresh decode alone, a record of 'A's with the changes made to it."""
    filler = ord("A")
    for n in WIDE_SIZES.get(width, ()) + SIZES:
        whole = n * width <= MAX_INPUT
        ring = accepted * (n // len(accepted) + 2)
        for r in range(len(accepted)):
            elements = ring[r:r + n]
            if whole:
                yield [fresh(kind, b"".join(be(e, width) for e in elements))]
            else:
                yield [encode(kind, width, elements)]
        if whole:
            for c in refused:
                for at in range(n):
                    yield [fresh(kind, b"".join(
                        be(c if e == at else filler, width) for e in range(n)))]
            continue
        # One byte of an 'A' changed: each refused value with one byte
        # other than the last set, that byte in place, 'A' below it.
        for c in refused:
            high = [k for k in range(1, width) if (c >> (8 * k)) & 0xFF]
            if len(high) != 1:
                continue
            k = high[0]
            changes = [patch(kind, width * at + width - 1 - k, (c >> (8 * k)) & 0xFF)
                       for at in range(n)]
            for i in range(0, n, MAX_STEPS - 1):
                yield [encode(kind, width, [filler] * n)] + changes[i:i + MAX_STEPS - 1]


def partial_units():
    """Wide contents of the common counts with a partial element after
    them, refused for it."""
    for width, lanes in ((2, 8), (4, 4)):
        kind = BMP if width == 2 else UNIVERSAL
        for n in range(lanes, 2 * lanes + 1):
            for extra in range(1, width):
                yield [fresh(kind, be(ord("A"), width) * n + b"\x00" * extra)]


def oid_units():
    """OIDs whose arcs take one to five bytes (the first bytes of the longer
    ones odd and even, the top bits of the next set or not), whole, cut
    short and followed by an arc, with first subidentifiers of one and two
    bytes; and at the short path's limit of 32 bytes, on either side."""
    arcs = [b"\x7f", b"\x81\x00", b"\x82\x7f", b"\x81\x80\x00", b"\xff\xff\x7f",
            b"\x86\xf7\x0d", b"\x87\x80\x7f", b"\x81\x80\x80\x00",
            b"\x8f\xff\xff\xff\x7f"]
    for first in (b"\x2a", b"\x4f", b"\x50", b"\x88\x37"):
        yield [fresh(OID, first + b"".join(arcs))]
        for a in arcs:
            for content in (first + a, first + a + b"\x01", first + a[:-1]):
                yield [fresh(OID, content)]
    for length in (31, 32, 33):
        for a in arcs:
            yield [fresh(OID, b"\x2a" * (length - len(a)) + a)]
            yield [fresh(OID, b"\x2a" + a + b"\x01" * (length - 1 - len(a)))]


def seeds():
    """Inputs of at most MAX_STEPS steps, each of one kind, whole units."""
    for group in ([list(units(*t)) for t in TYPES] +
                  [list(partial_units()), list(oid_units())]):
        chunk = []
        for unit in group:
            if len(chunk) + len(unit) > MAX_STEPS:
                yield chunk
                chunk = []
            chunk += unit
        yield chunk


def layout(chunk):
    front = b"".join(f for f, _ in chunk)
    back = [b for _, bs in chunk for b in bs]
    return front + bytes(reversed(back))


def main(out):
    n = 0
    for chunk in seeds():
        data = layout(chunk)
        name = hashlib.sha1(data).hexdigest()
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
        n += 1
    print("%d inputs in %s" % (n, out))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
