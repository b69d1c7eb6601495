#!/usr/bin/env python3
"""Converts every corpus file the readers accept with `mvtex convert`, once with
-j 1 and once with -j N, and reports the wall times, whether both runs wrote the
same bytes, how many DDS files `mvtex info` and `mvtex decode` read back, and
which formats the device forced (texture format differing from the file's)."""

import argparse
import collections
import filecmp
import json
import os
import resource
import shutil
import subprocess
import tempfile
import time


def accepted_files(mvtex, corpus):
    files = sorted(os.path.join(root, name) for root, _, names in os.walk(corpus) for name in names
                   if not name.endswith(".md"))
    report = json.loads(subprocess.run([mvtex, "info", "--json", *files], capture_output=True).stdout)
    return [entry["file"] for entry in report if entry["ok"]], len(files)


def link_uniquely(files, corpus, folder):
    """Symbolic links with names unique across the corpus, so outputs never clash."""
    links = []
    for path in files:
        stem, extension = os.path.splitext(os.path.relpath(path, corpus))
        name = stem.replace(os.sep, "__").replace(".", "_") + "_" + extension[1:] + extension
        link = os.path.join(folder, name)
        os.symlink(path, link)
        links.append(link)
    return links


def timed_convert(mvtex, inputs, out, jobs, extra):
    """Wall time, processor time (all processes) and the --json report of one run."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    result = subprocess.run([mvtex, "convert", "--json", "-j", str(jobs), *inputs, "-o", out + "/", *extra],
                            capture_output=True)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu, json.loads(result.stdout)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mvtex", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("extra", nargs="*", help="further convert options")
    args = parser.parse_args()

    files, total = accepted_files(args.mvtex, args.corpus)
    print(f"corpus: {total} files, {len(files)} whose header ReadImageInfo accepts")
    work = tempfile.mkdtemp(prefix="mvtex-bench-")
    try:
        os.makedirs(os.path.join(work, "in"))
        links = link_uniquely(files, args.corpus, os.path.join(work, "in"))
        times = {}
        reports = {}
        for jobs in (1, args.jobs):
            best = None
            for attempt in range(args.repeat):
                out = os.path.join(work, f"j{jobs}")
                shutil.rmtree(out, ignore_errors=True)
                wall, cpu, report = timed_convert(args.mvtex, links, out, jobs, args.extra)
                best = (wall, cpu) if best is None or wall < best[0] else best
            times[jobs] = best
            reports[jobs] = report
        for jobs in (1, args.jobs):
            print(f"convert -j {jobs}: {times[jobs][0]:.3f} s wall, {times[jobs][1]:.3f} s processor "
                  f"(best of {args.repeat})")
        print(f"wall time -j {args.jobs} / -j 1: {times[args.jobs][0] / times[1][0]:.2f}")

        one, many = os.path.join(work, "j1"), os.path.join(work, f"j{args.jobs}")
        names = sorted(os.listdir(one))
        same = sorted(os.listdir(many)) == names and not any(filecmp.cmpfiles(one, many, names, shallow=False)[1:])
        print(f"-j 1 and -j {args.jobs} wrote identical bytes: {same}")

        report = reports[1]
        converted = [entry for entry in report if entry["ok"]]
        failed = [entry for entry in report if not entry["ok"]]
        read_back = 0
        for entry in converted:
            info = subprocess.run([args.mvtex, "info", entry["output"]], capture_output=True)
            decoded = subprocess.run([args.mvtex, "decode", entry["output"], "-o", os.path.join(work, "check.png")],
                                     capture_output=True)
            if info.returncode == 0 and decoded.returncode == 0:
                read_back += 1
            else:
                print("  not read back:", entry["output"], info.stderr.decode(), decoded.stderr.decode())
        print(f"converted: {len(converted)} of {len(report)}; DDS read back by info and decode: {read_back}")
        for entry in failed:
            print("  failed:", os.path.basename(entry["input"]), "-", entry["error"])
        forced = collections.Counter((e["imageInfo"]["format"], e["texture"]["format"]) for e in converted
                                     if e["imageInfo"]["format"] != e["texture"]["format"])
        print("formats the device forced (file format -> texture format: files):")
        for (source, target), count in sorted(forced.items()):
            print(f"  {source} -> {target}: {count}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
