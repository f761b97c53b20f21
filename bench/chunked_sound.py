#!/usr/bin/env python3
"""WAV and AIFF files of many small chunks before their samples, cleaned by
the built program: time and peak memory of one `clean` each, from
/usr/bin/time. A WAV of 5000 LIST chunks before 20 MB of samples, an AIFF of
5000 ANNO chunks; the copy must keep the samples and none of the chunks.

    bench/chunked_sound.py [CHUNKS] [SAMPLE_MB]
"""
import os
import re
import struct
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROGRAM = os.path.join(ROOT, "build", "skarvelin")


def chunk(ident, data, big_endian=False):
    size = struct.pack(">I" if big_endian else "<I", len(data))
    return ident + size + data + (b"\0" if len(data) % 2 else b"")


def wav(chunks, sample_bytes):
    fmt = chunk(b"fmt ", struct.pack("<HHIIHH", 1, 1, 8000, 16000, 2, 16))
    tags = b"".join(chunk(b"LIST", b"INFOIART" + struct.pack("<I", 10) + b"Ana Souza\0") for _ in range(chunks))
    body = b"WAVE" + fmt + tags + chunk(b"data", b"\x11" * sample_bytes)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def aiff(chunks, sample_bytes):
    comm = chunk(b"COMM", struct.pack(">hIh", 1, sample_bytes // 2, 16) + b"\x40\x0b\xfa" + b"\0" * 7, True)
    notes = b"".join(chunk(b"ANNO", b"gravado por Ana Souza", True) for _ in range(chunks))
    body = b"AIFF" + comm + notes + chunk(b"SSND", b"\0" * 8 + b"\x11" * sample_bytes, True)
    return b"FORM" + struct.pack(">I", len(body)) + body


def measure(path):
    out = path + ".limpo"
    run = subprocess.run(["/usr/bin/time", "-v", PROGRAM, "clean", path, "-o", out],
                         capture_output=True, text=True)
    wall = re.search(r"Elapsed \(wall clock\) time.*: (?:(\d+):)?(\d+):([\d.]+)", run.stderr)
    seconds = (int(wall.group(1) or 0) * 3600 + int(wall.group(2)) * 60 + float(wall.group(3))) if wall else -1
    memory = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", run.stderr).group(1)) // 1024
    kept = open(out, "rb").read() if os.path.exists(out) else b""
    leftover = kept.count(b"Ana Souza")
    status = run.stdout.strip().splitlines()[-1] if run.stdout.strip() else run.stderr.strip().splitlines()[0]
    return seconds, memory, len(kept), leftover, status


def main():
    chunks = int(sys.argv[1]) if len(sys.argv) > 1 else 5000
    sample_mb = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    with tempfile.TemporaryDirectory() as folder:
        for name, make in (("muitos.wav", wav), ("muitos.aiff", aiff)):
            path = os.path.join(folder, name)
            with open(path, "wb") as f:
                f.write(make(chunks, sample_mb << 20))
            seconds, memory, size, leftover, status = measure(path)
            print(f"{name}: {chunks} chunks, {os.path.getsize(path) >> 20} MiB -> {size >> 20} MiB, "
                  f"{seconds:.2f} s, {memory} MiB peak, 'Ana Souza' left {leftover}x | {status}")


if __name__ == "__main__":
    main()
