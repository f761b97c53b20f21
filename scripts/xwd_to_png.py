#!/usr/bin/env python3
"""Converts an X window dump (xwd, 24/32-bit ZPixmap) to PNG with the standard library."""
import struct
import sys
import zlib


def convert(source, target):
    data = open(source, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, _, _, depth, width, height = fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    ncolors = fields[19]
    pixels = data[header_size + ncolors * 12:]
    if bits_per_pixel not in (24, 32):
        raise SystemExit("only 24- and 32-bit dumps are supported, got %d" % bits_per_pixel)
    step = bits_per_pixel // 8
    rows = []
    for y in range(height):
        line = pixels[y * bytes_per_line:(y * bytes_per_line) + width * step]
        out = bytearray([0])
        for x in range(width):
            b = line[x * step:x * step + step]
            if byte_order == 0:  # LSBFirst: B G R (x)
                out += bytes((b[2], b[1], b[0]))
            else:
                out += bytes(b[-3:])
        rows.append(bytes(out))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b"")
    open(target, "wb").write(png)


if __name__ == "__main__":
    convert(sys.argv[1], sys.argv[2])
