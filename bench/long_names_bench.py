#!/usr/bin/env python3
"""A served call on a base whose every file has a long name.

Builds a hard-disk set of --files files, all with names longer than 12
characters, in areas of 10,000 files, with a long-name index (tolvik -H),
then measures varnek calls of --requests plain long names (each names one
file, spread over the whole base) and of 20, the median of --runs runs each,
with the peak RSS of the call. Only the requested files exist on disk.

Then two hostile calls of --requests lines each, under the default
MAXOPENPATTERNS 200: same-lead (L*0 to L*9999: one beginning that every
long name has, the tails match nothing) and leading-star (*-X0.TAR.GZ to
*-X9999.TAR.GZ: no 8.3 form, only long names can meet them). Each sends
nothing, lets 200 through and refuses the rest as (Max Open).
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

PER_AREA = 10000

CONFIG = (
    "LOGFILE VARNEK.LOG\r\nPKTPATH PKT\r\nVNHEADER HEADER.TXT\r\n"
    "VNFOOTER FOOTER.TXT\r\nHDMAININDEX HD.IDX\r\nHDMAINPATHINDEX HD.PTH\r\n"
    "HDMAINDESCINDEX HD.DSC\r\nHDLONGINDEX HD.LNG\r\nADDRESS * 2:240/100\r\n"
    "SYSOP Hans Sysop\r\nPASSWORDFILE NEIN\r\nTEXTFILENOTFOUND Nicht gefunden\r\n"
    "KLIMITFILES * 100000\r\nKLIMITKILOBYTE * 1000000\r\nKLIMITMINUTEN * 100000\r\n"
    "PLIMITFILES * 100000\r\nPLIMITKILOBYTE * 1000000\r\nPLIMITMINUTEN * 100000\r\n"
    "ULIMITFILES * 100000\r\nULIMITKILOBYTE * 1000000\r\nULIMITMINUTEN * 100000\r\n")


def name_of(n):
    return "longfile-%07d.tar.gz" % n


def build_base(root, files, requested):
    os.makedirs(os.path.join(root, "PKT"), exist_ok=True)
    lines = ["HDMAININDEX HD.IDX", "HDMAINPATHINDEX HD.PTH", "HDMAINDESCINDEX HD.DSC",
             "HDLONGINDEX HD.LNG"]
    for area in range((files + PER_AREA - 1) // PER_AREA):
        directory = "A%04d" % area
        os.makedirs(os.path.join(root, directory), exist_ok=True)
        lines.append("HD A %s\\ %s\\files.bbs" % (directory, directory))
        with open(os.path.join(root, directory, "files.bbs"), "w", newline="") as out:
            for n in range(area * PER_AREA, min(files, (area + 1) * PER_AREA)):
                out.write("%s Datei %d\r\n" % (name_of(n), n))
    for n in requested:
        with open(os.path.join(root, "A%04d" % (n // PER_AREA), name_of(n)), "w") as out:
            out.write("x" * 100)
    with open(os.path.join(root, "tolvik.cfg"), "w", newline="") as out:
        out.write("\r\n".join(lines) + "\r\n")
    for name, text in (("HEADER.TXT", "Kopf\r\n"), ("FOOTER.TXT", "Fuss\r\n")):
        with open(os.path.join(root, name), "w", newline="") as out:
            out.write(text)
    with open(os.path.join(root, "varnek.cfg"), "w", newline="") as out:
        out.write(CONFIG)


# The peak RSS of the program itself, not of the Python process it was
# forked from: GNU time reports it after the exec.
def timed(command, cwd):
    start = time.perf_counter()
    done = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, cwd=cwd,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    elapsed = (time.perf_counter() - start) * 1000
    peak_kb = int(done.stderr.strip().splitlines()[-1])
    return elapsed, peak_kb / 1024, done.returncode


def call(root, varnek, requests, runs):
    with open(os.path.join(root, "call.srf"), "w", newline="") as out:
        out.write("SYSOP Kurt Anrufer\r\nAKA 2:240/5\r\nBAUD 33600\r\n"
                  "REQUESTLIST call.req\r\nRESPONSELIST call.rsp\r\n"
                  "REMOTESTATUS PROTECTED\r\nSYSTEMSTATUS LISTED\r\n")
    with open(os.path.join(root, "call.req"), "w", newline="") as out:
        out.write("".join((n if isinstance(n, str) else name_of(n)) + "\r\n"
                          for n in requests))
    times, peak = [], 0.0
    for _ in range(runs):
        for entry in os.listdir(os.path.join(root, "PKT")):
            os.remove(os.path.join(root, "PKT", entry))
        elapsed, rss, code = timed([varnek, "call.srf", "1"], root)
        if code != 0:
            sys.exit("varnek exit %d" % code)
        times.append(elapsed)
        peak = max(peak, rss)
    with open(os.path.join(root, "call.rsp"), "rb") as listed:
        sent = sum(1 for line in listed if line.strip())
    return statistics.median(times), min(times), max(times), peak, sent


def max_open_lines(root):
    with open(os.path.join(root, "VARNEK.LOG"), "rb") as log:
        return sum(1 for line in log if b"(Max Open)" in line)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True, help="directory with varnek and tolvik")
    parser.add_argument("--data", required=True)
    parser.add_argument("--files", type=int, default=1500000)
    parser.add_argument("--requests", type=int, default=10000)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    step = max(1, args.files // args.requests)
    requested = list(range(0, args.files, step))[:args.requests]
    root = os.path.abspath(args.data)
    binaries = os.path.abspath(args.bin)
    build_base(root, args.files, requested)
    built, tolvik_rss, code = timed([os.path.join(binaries, "tolvik"), "-H"], root)
    if code != 0:
        sys.exit("tolvik exit %d" % code)
    size = os.path.getsize(os.path.join(root, "HD.LNG")) / (1 << 20)
    print("| files | requests | listed | varnek ms | spread | peak RSS MB |")
    print("|---|---|---|---|---|---|")
    varnek = os.path.join(binaries, "varnek")
    for count, chosen in ((20, requested[:: max(1, len(requested) // 20)][:20]),
                          (len(requested), requested)):
        median, low, high, peak, sent = call(root, varnek, chosen, args.runs)
        print("| %d | %d | %d | %.1f | %.1f-%.1f | %.1f |" %
              (args.files, count, sent, median, low, high, peak))
    print()
    print("| hostile call | lines | listed | refused | varnek ms | spread | peak RSS MB |")
    print("|---|---|---|---|---|---|---|")
    for label, lines in (("same-lead", ["L*%d" % i for i in range(args.requests)]),
                         ("leading-star", ["*-X%d.TAR.GZ" % i for i in range(args.requests)])):
        log = os.path.join(root, "VARNEK.LOG")
        if os.path.exists(log):
            os.remove(log)
        median, low, high, peak, sent = call(root, varnek, lines, args.runs)
        refused = max_open_lines(root) // args.runs
        print("| %s | %d | %d | %d | %.1f | %.1f-%.1f | %.1f |" %
              (label, len(lines), sent, refused, median, low, high, peak))
    print()
    print("tolvik -H: %.0f ms, peak RSS %.1f MB; long-name index %.1f MB" %
          (built, tolvik_rss, size))


if __name__ == "__main__":
    main()
