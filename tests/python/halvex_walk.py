"""An independent reading of a Halvex buffer for the export tests: the payload walked byte by byte in Python,
keys decoded to bin edges, and buffers written by hand.

    bins = listing(buffer)   # [(lower bounds, upper bounds, count), ...] in payload order
"""

import struct
import zlib

import numpy as np

HEADER = struct.Struct("<4sHHB4sQIIIIII")  # without the CRC
INF = float("inf")
NAN = float("nan")


def decode_keys(width):
    """Bin edge nearest zero of every key of `width` bits (sign, below-one, 4 magnitude bits, precision)."""
    k = np.arange(1 << width, dtype=np.uint64)
    p_bits = width - 6
    sign = k >> np.uint64(width - 1)
    below = (k >> np.uint64(width - 2)) & np.uint64(1)
    m = ((k >> np.uint64(p_bits)) & np.uint64(15)).astype(np.int64)
    p = k & np.uint64((1 << p_bits) - 1)
    capped = p << np.uint64(47 - p_bits)
    shift = (61 - m).astype(np.uint64)
    regular = (np.uint64(1) << shift) + (p << (shift - np.uint64(p_bits)))
    w = np.where(m == 15, capped, regular)
    d = (w >> np.uint64(52)).astype(np.int64)
    fraction = w & np.uint64((1 << 52) - 1)
    e = np.clip(np.where(below == 1, 1022 - d, d + 1023), 0, 2046).astype(np.uint64)
    bits = (sign << np.uint64(63)) | (e << np.uint64(52)) | fraction
    return bits.view(np.float64)


_tables = {}


def bounds(key, width):
    if width not in _tables:
        values = decode_keys(width)
        _tables[width] = (values, np.sort(values))
    values, table = _tables[width]
    v = values[key]
    q = int(np.searchsorted(table, v, side="left"))
    if q == len(table):
        return float(table[-1]), INF
    if v < 0:
        return (-INF if q == 0 else float(table[q - 1])), float(v)
    return float(v), (INF if q + 1 == len(table) else float(table[q + 1]))


class Payload:
    def __init__(self, buffer):
        self.buffer = buffer
        self.pos = struct.unpack_from("<H", buffer, 6)[0]

    def node(self, slots):
        words = (slots + 63) // 64
        bits = int.from_bytes(self.buffer[self.pos:self.pos + 8 * words], "little")
        self.pos += 8 * words
        present = [i for i in range(slots) if bits >> i & 1]
        width = self.buffer[self.pos]
        self.pos += 1
        size = (len(present) * width + 7) // 8
        packed = int.from_bytes(self.buffer[self.pos:self.pos + size], "little")
        self.pos += size
        return [(s, packed >> (i * width) & ((1 << width) - 1)) for i, s in enumerate(present)]


LEVELS_1D = {0x00: [256, 32], 0x01: [256, 256], 0x02: [256, 64, 64]}
DIMS_ND = {0x11: 2, 0x21: 3, 0x31: 4}
SPECIAL = {0: (NAN, NAN), 1: (INF, INF), 7: (-INF, -INF), 4: (0.0, 0.0)}
PREFIX = {2: 0, 3: 1, 6: 2, 5: 3}


def listing(buffer):
    config = buffer[8]
    walk = Payload(buffer)
    out = []
    if config in LEVELS_1D:
        levels = LEVELS_1D[config]
        width = sum(s.bit_length() - 1 for s in levels)

        def down(level, key):
            for slot, count in walk.node(levels[level]):
                k = (key << (levels[level].bit_length() - 1)) | slot
                if level + 1 == len(levels):
                    lo, hi = bounds(k, width)
                    out.append(((lo,), (hi,), count))
                else:
                    down(level + 1, k)

        down(0, 0)
        return out
    n = DIMS_ND[config]
    for slot, root_count in walk.node(8 ** n):
        classes = [(slot >> (3 * (n - 1 - d))) & 7 for d in range(n)]
        r = sum(c in PREFIX for c in classes)

        def emit(path, count):
            codes = [path] if r == 1 else [
                ((path >> (6 * r + 4 * (r - 1 - k))) & 15) << 6 | (path >> (6 * (r - 1 - k))) & 63 for k in range(r)]
            lo, hi, k = [], [], 0
            for c in classes:
                if c in SPECIAL:
                    b = SPECIAL[c]
                else:
                    b = bounds(PREFIX[c] << 10 | codes[k], 12)
                    k += 1
                lo.append(b[0])
                hi.append(b[1])
            out.append((tuple(lo), tuple(hi), count))

        def down(level, path):
            for s, count in walk.node(1024):
                if level == r:
                    emit(path << 10 | s, count)
                else:
                    down(level + 1, path << 10 | s)

        if r == 0:
            emit(0, root_count)
        else:
            down(1, 0)
    return out


def counts_block(counts):
    width = max([1] + [c.bit_length() for c in counts])
    packed = 0
    for i, c in enumerate(counts):
        packed |= c << (i * width)
    return bytes([width]) + packed.to_bytes((len(counts) * width + 7) // 8, "little")


def node_bytes(slots, present):
    """Record of a node with `present` = {slot: count}."""
    bits = sum(1 << s for s in present)
    return bits.to_bytes(8 * ((slots + 63) // 64), "little") + counts_block([present[s] for s in sorted(present)])


def make_buffer(config, payload, specials=(0, 0, 0, 0, 0)):
    """Header (+Inf, -Inf, +0, -0, NaN counts) and payload, with the end marker and CRC."""
    payload = payload + b"\xff\xff\xff\xff"
    head = HEADER.pack(b"HLVX", 1, 49, config, b"\0\0\0\0", len(payload), 0, *specials)
    return head + struct.pack("<I", zlib.crc32(head)) + payload


def buffer_1DxF(bins_per_slot):
    """A 1DxF buffer whose root slots 0, 1, ... each hold `bins_per_slot[i]` leaves of count i + 1."""
    root = node_bytes(256, {i: n * (i + 1) for i, n in enumerate(bins_per_slot)})
    leaves = b"".join(node_bytes(256, {j: i + 1 for j in range(n)}) for i, n in enumerate(bins_per_slot))
    return root + leaves
