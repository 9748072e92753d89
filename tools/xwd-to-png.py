#!/usr/bin/env python3
"""Converts an XWD screen dump (24- or 32-bit TrueColor, as `xwd -root` writes it) to a PNG file.

Usage: tools/xwd-to-png.py shot.xwd shot.png
"""
import struct
import sys
import zlib


def main(src, dst):
    data = open(src, 'rb').read()
    f = struct.unpack('>25I', data[:100])
    hsize, w, h, order, bpp, bpl, ncolors = f[0], f[4], f[5], f[7], f[11], f[12], f[19]
    off, step, rows = hsize + ncolors * 12, bpp // 8, []
    for y in range(h):
        line = data[off + y * bpl: off + y * bpl + w * step]
        out = bytearray(b'\x00')
        for x in range(w):
            px = line[x * step: x * step + step]
            out += bytes((px[2], px[1], px[0]) if order == 0 else (px[-3], px[-2], px[-1]))
        rows.append(bytes(out))

    def chunk(t, d):
        return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)

    open(dst, 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) +
                          chunk(b'IDAT', zlib.compress(b''.join(rows), 6)) + chunk(b'IEND', b''))


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
