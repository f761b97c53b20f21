#!/usr/bin/env python3
"""Skarvelin beside mat2 and a bare ExifTool, on the same generated files.

Prints median wall time and peak memory per format for `skarvelin clean` and
`mat2`, for `skarvelin analyze` and one `exiftool -j -G1 -s -q` read, and for a
batch of 100 photos, 20 PDFs and 20 DOCX; every figure with ExifTool sessions
on and off (SKARVELIN_EXIFTOOL_SESSION=0). Run by bench/compare_mat2.sh.
"""
import os
import shutil
import statistics
import subprocess
import sys
import time

from bench_fixtures import SKARVELIN, generated_fixtures
RUNS = int(os.environ.get("BENCH_RUNS", "5"))
SINGLE = ["foto.jpg", "imagem.png", "documento.pdf", "carta.docx", "planilha.xlsx", "slides.pptx"]
# Formats added later: their target is to stay within 1.5× mat2 where mat2 handles them.
LATER = ["imagem.webp", "imagem.gif", "imagem.tiff", "imagem.heic", "imagem.avif", "imagem.svg",
         "documento.odt", "documento.ods", "documento.odp", "documento.odg", "livro.epub",
         "midia.mp4", "midia.mov", "midia.m4a", "midia.3gp", "gopro.mp4", "midia.mp3", "midia.flac", "midia.ogg",
         "midia.opus", "midia.wav", "midia.aiff"]


class Refused(Exception):
    pass


def measure(argv, env=None, prepare=None, may_refuse=False):
    """Median wall seconds and peak resident KiB of RUNS runs of argv; with
    may_refuse, Refused when the program fails on the file."""
    times, peaks = [], []
    for _ in range(RUNS):
        if prepare:
            prepare()
        start = time.perf_counter()
        proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(proc.pid, 0)
        elapsed = time.perf_counter() - start
        proc.returncode = os.waitstatus_to_exitcode(status)
        if proc.returncode not in (0,):
            err = proc.stderr.read().decode(errors="replace")
            if may_refuse:
                raise Refused(err.strip().splitlines()[-1] if err.strip() else str(proc.returncode))
            raise SystemExit(f"falhou ({proc.returncode}): {' '.join(argv)}\n{err}")
        proc.stderr.close()
        times.append(elapsed)
        peaks.append(usage.ru_maxrss)
    return statistics.median(times), max(peaks)


def env_with(sessions):
    env = dict(os.environ)
    env["SKARVELIN_EXIFTOOL_SESSION"] = "1" if sessions else "0"
    return env


def row(label, ours, theirs):
    ratio = ours[0] / theirs[0] if theirs[0] else float("nan")
    return f"| {label} | {ours[0]*1000:.0f} ms | {ours[1]/1024:.1f} MiB | {theirs[0]*1000:.0f} ms | {theirs[1]/1024:.1f} MiB | {ratio:.2f}× |"


def main():
    with generated_fixtures("skarvelin-bench-") as work:
        single = os.path.join(work, "single")
        scratch = os.path.join(work, "scratch")
        exiftool_start = measure(["exiftool", "-ver"])
        print(f"Máquina: {os.cpu_count()} núcleos; {RUNS} execuções por medida (mediana do tempo, pico de memória).")
        print(f"Uma partida do ExifTool (`exiftool -ver`): {exiftool_start[0]*1000:.0f} ms\n")

        targets = []
        for sessions in (True, False):
            mode = "sessões do ExifTool" if sessions else "um ExifTool por operação (SKARVELIN_EXIFTOOL_SESSION=0)"
            env = env_with(sessions)
            print(f"### clean e analyze, {mode}\n")
            print("| arquivo | skarvelin clean | memória | mat2 | memória | razão |")
            print("|---|---|---|---|---|---|")
            analyses = []
            for name in SINGLE + LATER:
                source = os.path.join(single, name)

                def fresh():
                    shutil.rmtree(scratch, ignore_errors=True)
                    os.makedirs(scratch)
                    shutil.copy(source, scratch)

                copy = os.path.join(scratch, name)
                ours = measure([SKARVELIN, "clean", copy, "-o", os.path.join(scratch, "saida" + os.path.splitext(name)[1])],
                               env, fresh)
                read = measure(["exiftool", "-j", "-G1", "-s", "-q", source])
                analyses.append((name, measure([SKARVELIN, "analyze", source], env), read))
                try:
                    theirs = measure(["mat2", copy], None, fresh, may_refuse=name in LATER)
                except Refused as why:
                    print(f"| {name} | {ours[0]*1000:.0f} ms | {ours[1]/1024:.1f} MiB | mat2 não limpa: {why} | | |")
                    continue
                print(row(name, ours, theirs))
                if sessions and name in LATER:
                    targets.append((f"clean {name} até 1,5× o mat2", ours[0] / theirs[0], 1.5))
                elif sessions:
                    targets.append((f"clean {name} mais rápido que o mat2", ours[0] / theirs[0], 1.0))
                    targets.append((f"clean {name} até 1,3× uma leitura do ExifTool", ours[0] / read[0], 1.3))
            print("\n| arquivo | skarvelin analyze | memória | exiftool -j | memória | razão |")
            print("|---|---|---|---|---|---|")
            for name, ours, theirs in analyses:
                print(row(name, ours, theirs))
                if sessions:
                    targets.append((f"analyze {name} até 1,1× uma leitura do ExifTool", ours[0] / theirs[0], 1.1))

            batch = os.path.join(work, "batch")
            batch_copy = os.path.join(work, "batch_copy")

            def fresh_batch():
                shutil.rmtree(batch_copy, ignore_errors=True)
                shutil.copytree(batch, batch_copy)

            files = sorted(os.path.join(batch_copy, f) for f in os.listdir(batch))
            ours = measure([SKARVELIN, "batch", batch_copy], env, fresh_batch)
            theirs = measure(["mat2"] + files, None, fresh_batch)
            print(f"\n| lote de {len(files)} arquivos | skarvelin batch | memória | mat2 | memória | razão |")
            print("|---|---|---|---|---|---|")
            print(row("100 fotos + 20 PDF + 20 DOCX", ours, theirs))
            print()
            if sessions:
                targets.append(("lote mais rápido que o mat2", ours[0] / theirs[0], 1.0))
                batch_memory = ours[1] / 1024

        # One line per target of the speed work: the figure, then "ok" or "falta".
        print("### Metas (sessões do ExifTool)\n")
        for label, ratio, limit in targets:
            print(f"- {label}: {ratio:.2f}× (meta < {limit:.1f}×) {'ok' if ratio < limit else 'falta'}")
        print(f"- memória do lote: {batch_memory:.1f} MiB (meta ≤ 42 MiB) {'ok' if batch_memory <= 42 else 'falta'}")


if __name__ == "__main__":
    sys.exit(main())
