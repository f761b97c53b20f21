#!/usr/bin/env python3
"""Peak memory and time of `skarvelin clean` on packages too large to hold.

Generates, in a temporary folder (about 3 GiB of disk while it runs):
  - a 1 GiB presentation: the small fixture's slides, three photos and one
    1 GiB video entry (stored, as Office stores media);
  - a document with 1000 entries of 1 MiB of zeros each (deflated);
  - a PDF whose XMP packet holds one 200 MB value (refused as too large);
  - a 1 GiB MP4 film: a short film by ffmpeg with the place of filming, the
    phone's make and model written by ExifTool, its media data box grown to
    1 GiB with bytes no track points to (ExifTool copies them all the same).
Each clean is set beside copying the same file once (`cp`), and the script
ends with one line per target: the measured figure and "ok" or "falta".
Run after ./test.sh:  python3 bench/large_packages.py
"""
import os
import struct
import subprocess
import sys
import time
import zipfile

from bench_fixtures import SKARVELIN, generated_fixtures
LIMIT_MIB = 200
MIB = 1 << 20


def run(argv):
    """Wall seconds, peak resident MiB and exit status of one run of argv."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.perf_counter() - start
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    return elapsed, usage.ru_maxrss / 1024, os.waitstatus_to_exitcode(status), err


def copy_entries(source, out):
    with zipfile.ZipFile(source) as z:
        for info in z.infolist():
            out.writestr(info, z.read(info.filename))


def big_presentation(single, path):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as out:
        copy_entries(os.path.join(single, "slides.pptx"), out)
        photo = open(os.path.join(single, "foto.jpg"), "rb").read()
        for i in range(1, 4):
            out.writestr(f"ppt/media/image{i}.jpeg", photo)
        info = zipfile.ZipInfo("ppt/media/media1.mp4", (1980, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_STORED
        with out.open(info, "w", force_zip64=True) as video:
            video.write(b"\0\0\0\x18ftypisom\0\0\x02\0isomiso2")
            for _ in range(1024):
                video.write(os.urandom(MIB))


def many_blobs(single, path):
    zeros = bytes(MIB)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as out:
        copy_entries(os.path.join(single, "carta.docx"), out)
        for i in range(1000):
            out.writestr(f"word/media/blob{i:04}.bin", zeros)


def big_film(path):
    small = path + ".pequeno.mp4"
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2",
                    "-f", "lavfi", "-i", "sine=duration=2", "-c:v", "mpeg4", "-c:a", "aac",
                    "-metadata", "location=-22.9000-043.2000/", "-metadata", "artist=Ana Souza", small], check=True)
    subprocess.run(["exiftool", "-q", "-overwrite_original", "-Keys:GPSCoordinates=-22.9, -43.2",
                    "-Keys:Make=Apple", "-Keys:Model=iPhone 12", small], check=True)
    data = open(small, "rb").read()
    os.remove(small)
    at, last = 0, 0
    while at + 8 <= len(data):
        last = at
        at += struct.unpack(">I", data[at:at + 4])[0]
    if data[last + 4:last + 8] != b"mdat":
        raise SystemExit("big_film: the media data box is not last")
    grown = struct.unpack(">I", data[last:last + 4])[0] + 1024 * MIB
    with open(path, "wb") as f:
        f.write(data[:last] + struct.pack(">I", grown) + data[last + 4:])
        for _ in range(1024):
            f.write(os.urandom(MIB))


def huge_xmp(path):
    # Written in pieces: a 200 MB value held here would count in the child's
    # peak memory, which the kernel carries across the exec.
    size = 200 * 1000 * 1000
    head = (b'<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?><x:xmpmeta xmlns:x="adobe:ns:meta/">'
            b'<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description '
            b'xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:creator><rdf:Seq><rdf:li>')
    tail = b"</rdf:li></rdf:Seq></dc:creator></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>"
    length = len(head) + size + len(tail)
    with open(path, "wb") as f:
        f.write(b"%PDF-1.7\n")
        offsets = []
        objects = [
            b"<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>",
            b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
        ]
        for n, body in enumerate(objects, 1):
            offsets.append(f.tell())
            f.write(b"%d 0 obj\n" % n + body + b"\nendobj\n")
        offsets.append(f.tell())
        f.write(b"4 0 obj\n<< /Type /Metadata /Subtype /XML /Length %d >>\nstream\n" % length + head)
        chunk = b"A" * MIB
        for _ in range(size // MIB):
            f.write(chunk)
        f.write(b"A" * (size % MIB) + tail + b"\nendstream\nendobj\n")
        xref = f.tell()
        f.write(b"xref\n0 5\n0000000000 65535 f \n")
        for offset in offsets:
            f.write(b"%010d 00000 n \n" % offset)
        f.write(b"trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % xref)


def main():
    with generated_fixtures("skarvelin-large-") as work:
        single = os.path.join(work, "single")
        cases = [
            ("apresentação de 1 GiB (vídeo)", "grande.pptx", lambda p: big_presentation(single, p), 0),
            ("documento com 1000 × 1 MiB", "blocos.docx", lambda p: many_blobs(single, p), 0),
            ("PDF com XMP de 200 MB (recusado)", "xmp.pdf", huge_xmp, 2),
            ("vídeo MP4 de 1 GiB com GPS", "grande.mp4", big_film, 0),
        ]
        print("| arquivo | tamanho | skarvelin clean | memória | saída | cp | razão |")
        print("|---|---|---|---|---|---|---|")
        targets = []
        for label, name, make, expected in cases:
            source = os.path.join(work, name)
            make(source)
            out = os.path.join(work, "limpo-" + name)
            copied = run(["cp", source, os.path.join(work, "copia-" + name)])
            os.remove(os.path.join(work, "copia-" + name))
            seconds, peak, status, err = run([SKARVELIN, "clean", source, "-o", out])
            size = os.path.getsize(source) / MIB
            print(f"| {label} | {size:.0f} MiB | {seconds:.1f} s | {peak:.0f} MiB | {status} | {copied[0]:.1f} s "
                  f"| {seconds / copied[0]:.1f}× |")
            if status != expected:
                print(f"\n{name}: saída {status}, esperada {expected}\n{err}", file=sys.stderr)
            targets.append((f"{label}: memória abaixo de {LIMIT_MIB} MiB", f"{peak:.0f} MiB",
                            peak < LIMIT_MIB and status == expected))
            if name.endswith(".mp4"):
                ratio = seconds / copied[0]
                targets.append((f"{label}: até 3× o cp", f"{ratio:.1f}×", ratio <= 3 and status == expected))
                targets.append((f"{label}: memória até 64 MiB", f"{peak:.0f} MiB", peak <= 64))
            for leftover in (source, out):
                if os.path.exists(leftover):
                    os.remove(leftover)
        print()
        for label, figure, ok in targets:
            print(f"- {label}: {figure} — {'ok' if ok else 'falta'}")


if __name__ == "__main__":
    main()
