#!/usr/bin/env python3
"""Measures what the area spellings of the name index save: paired rounds of
the same call with the name index as tolvik writes it and with a copy of it
cut to the version before the spelling table (the areas looked up by
listing their parents), on the 1M and 10M bases that run_bench.py made
(`--large`), with the same binary.

Usage: spelling_pair.py --bin BUILD_DIR [--data DIR] [--rounds N]

Both response lists must be equal (exit 2 otherwise). The copy's calls live
in call-v2/ of each base, made before tolvik builds the set anew, so that
no directory above the areas changes after the build.
"""

import argparse
import json
import os
import statistics
import struct
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_bench  # noqa: E402

SIZES = ("1m", "10m")
REQUESTS = (1, 20)
HEADER = 64
VERSION_AT = 4
SPELLINGS_AT = 56


def cut_copy(root):
    """NAMESV2.IDX: the name index without its spelling table, as version 2."""
    idx = os.path.join(root, "idx")
    with open(os.path.join(idx, "NAMES.IDX"), "rb") as f:
        data = f.read()
    spellings = struct.unpack("<I", data[SPELLINGS_AT:SPELLINGS_AT + 4])[0]
    data = bytearray(data[:len(data) - spellings])
    data[VERSION_AT:VERSION_AT + 2] = struct.pack("<H", 2)
    data[SPELLINGS_AT:SPELLINGS_AT + 4] = b"\0\0\0\0"
    with open(os.path.join(idx, "NAMESV2.IDX"), "wb") as f:
        f.write(data)


def copy_call(root):
    """call-v2/: the files of call-names/ naming call-v2/ and NAMESV2.IDX."""
    src = os.path.join(root, "call-names")
    dst = os.path.join(root, "call-v2")
    for entry in os.listdir(src):
        path = os.path.join(src, entry)
        if not os.path.isfile(path) or entry in ("resp.lst", "VARNEK.LOG", "varnek.log",
                                                 "floor.lst", "floor.rpt"):
            continue
        with open(path, "rb") as f:
            text = f.read()
        text = text.replace(src.encode(), dst.encode()).replace(b"NAMES.IDX", b"NAMESV2.IDX")
        with open(os.path.join(dst, entry), "wb") as f:
            f.write(text)
    return dst


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True)
    parser.add_argument("--data")
    parser.add_argument("--rounds", type=int, default=15)
    args = parser.parse_args()
    varnek = os.path.abspath(os.path.join(args.bin, "varnek"))
    tolvik = os.path.abspath(os.path.join(args.bin, "tolvik"))
    data = os.path.abspath(args.data or os.path.join(args.bin, "bench-data"))
    roots = {size: os.path.join(data, "b" + size) for size in SIZES}
    for root in roots.values():
        os.makedirs(os.path.join(root, "call-v2", "pkt"), exist_ok=True)
    for root in roots.values():
        run_bench.settle(root)
        subprocess.run([tolvik, "-H"], cwd=os.path.join(root, "tolvik-names"),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        cut_copy(root)
    metas = {}
    for size, root in roots.items():
        with open(os.path.join(root, "meta.json")) as f:
            metas[size] = json.load(f)
    calls = {}
    for size, root in roots.items():
        calls[(size, "spelled")] = os.path.join(root, "call-names")
        calls[(size, "looked up")] = copy_call(root)
    runner = run_bench.Runner(args.rounds)
    load = os.getloadavg()
    exact = True
    print(f"load average {load[0]:.1f} at the start; {args.rounds} paired rounds")
    print("| call | spelled ms | looked up ms | spelled / looked up | spread | "
          "10M / 1M spelled | 10M / 1M looked up |")
    print("|---|---|---|---|---|---|---|")
    for requests in REQUESTS:
        jobs = {}
        for (size, kind), call in calls.items():
            argv = [varnek, os.path.join(call, f"session-{requests}.srif"), "1"]
            run_bench.clean_call(call)
            runner.once(argv, call)
            got = run_bench.check_response(roots[size], metas[size], requests,
                                           os.path.basename(call))
            exact = exact and got == "ok"
            jobs[(size, kind)] = (argv, call, lambda call=call: run_bench.clean_call(call))
        result = runner.side_by_side(jobs)
        rounds = result["rounds"]
        med = {k: statistics.median(v) * 1000 for k, v in rounds.items()}
        growth = {kind: statistics.median(
            [a / b for a, b in zip(rounds[("10m", kind)], rounds[("1m", kind)])])
            for kind in ("spelled", "looked up")}
        for size in SIZES:
            ratios = [a / b for a, b in zip(rounds[(size, "spelled")],
                                            rounds[(size, "looked up")])]
            tail = (f"{growth['spelled']:.2f} | {growth['looked up']:.2f}"
                    if size == "10m" else " | ")
            print(f"| {size.upper()} x {requests} | {med[(size, 'spelled')]:.2f} | "
                  f"{med[(size, 'looked up')]:.2f} | {statistics.median(ratios):.2f} | "
                  f"{min(ratios):.2f}-{max(ratios):.2f} | {tail} |")
        for call in calls.values():
            run_bench.clean_call(call)
    print(f"load average {os.getloadavg()[0]:.1f} at the end; output "
          f"{'ok' if exact else 'DIFFERS'}")
    return 0 if exact else 2


if __name__ == "__main__":
    sys.exit(main())
