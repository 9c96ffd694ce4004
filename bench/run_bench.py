#!/usr/bin/env python3
"""Measures tolvik and varnek against the cost of reading and writing their data.

Generates the bases it needs (gen_base.py, seeded, kept between runs), then
for every size builds the index with `tolvik -H` and answers request lists
with `varnek`, each measured as a whole process: one warm-up run, then the
median of --runs runs, the program and its floor taken in turns so that both
see the same machine state. The floors are `cat` of the main index (for
varnek) and `cat` of all list files plus `dd` writing as many bytes as the
index set (for tolvik). Peak resident memory comes from GNU time (`%M`),
whose own small process is the parent of the measured one.

The warm-up output is checked against what the generator expects: the
SHA-256 of each index file and the file lines of each response list.

The cold case: the same calls at 1M records with the index set's pages
evicted from the page cache (posix_fadvise DONTNEED) before every run,
with the name index against without it; fincore tells how much of the
main index is resident after the eviction and after the call.

The worst calls a caller can make at 1M records (10,000 patterns of one
lead, 10,000 patterns that begin with "*") are measured beside a normal
call, with and without the name index: --only worst measures them alone.

Exit code: 0, or 2 when an output differs from what is expected, or 1 with
--strict when a target is missed.

Usage: run_bench.py --bin BUILD_DIR [--data DIR] [--runs N] [--quick]
                    [--only tolvik|varnek|cold|worst] [--large] [--strict]
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import time
import hashlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
SEED = 20240601

# name -> number of files; --quick divides by ten for a smoke run.
SIZES = {"100k": 100_000, "200k": 200_000, "1M": 1_000_000, "4M": 4_000_000}
TOLVIK_SIZES = ("100k", "200k", "1M", "4M", "10M")
# --large adds a base of 10M files (about 4 GB on disk, list files and
# index set; the matched files only), measured at these points.
LARGE = {"10M": 10_000_000}
LARGE_POINTS = (("10M", 1), ("10M", 20))
# (size, requests) pairs varnek is measured at.
VARNEK_POINTS = (("100k", 20), ("1M", 1), ("1M", 20), ("1M", 100),
                 ("1M", 500), ("4M", 20))

# The cold calls: at the base of COLD_SIZE, these request counts.
COLD_SIZE = "1M"
COLD_REQUESTS = (1, 20, 100, 500)
FINCORE = shutil.which("fincore")

# The worst calls: name -> (request lines, requests that need every record
# tried among them). At the base of WORST_SIZE, each measured WORST_RUNS
# times after a warm-up (they take seconds), beside the normal call of
# WORST_NORMAL requests.
WORST_SIZE = "1M"
WORST_RUNS = 3
WORST_NORMAL = 500
WORST_LISTS = {
    # One lead that about a 26th of the names share, tails that match nothing.
    "same-lead": [f"A*{i}" for i in range(10_000)],
    # Each tried on every record; the default bound lets 200 through.
    "leading-star": [f"*X{i}*" for i in range(10_000)],
}
WORST_OPEN = {"same-lead": 0, "leading-star": 10_000}
DEFAULT_OPEN_BOUND = 200
# A hostile call at 1M records stays within this many seconds.
WORST_TARGET_S = 10.0

# Ratios are the median over the rounds of one run of the program's time
# divided by its floor's in the same round.
TARGETS = {
    # requests -> varnek at 1M records / cat of the main index
    "varnek_1M": {1: 0.6, 20: 1.0, 100: 1.6},
    # varnek at 1M records and 500 requests / the call's floor (call_floor)
    "varnek_500_floor": 1.3,
    # The calls of 1 and 20 requests at 10M records / the same at 1M (--large).
    "varnek_10M_over_1M": 1.3,
    # tolvik -H with a name index / without it, at 1M files (and 10M).
    "tolvik_names_over_plain": 1.3,
    "tolvik_1M": 1.4,
    # Cold: the call with a name index / the same call without it.
    "cold_ratio": 0.5,
    # At most linear in requests: 500 requests cost at most 5 times 100.
    "varnek_500_over_100": 5.0,
    # Peak resident memory of both programs at every size (MB).
    "rss_mb": 8.0,
    # Linear: each step may cost at most this much more than proportional.
    "linear_slack": 1.25,
    # Flat memory: the largest size may use at most this much more (MB).
    "flat_rss_mb": 2.0,
}


def fmt_count(n):
    if n % 1_000_000 == 0:
        return f"{n // 1_000_000}M"
    if n % 1000 == 0:
        return f"{n // 1000}k"
    return str(n)


class Runner:
    def __init__(self, runs):
        self.runs = runs
        self.null = os.open(os.devnull, os.O_RDWR)

    def once(self, argv, cwd):
        """Wall time of one whole process in seconds; exits on failure."""
        old = os.getcwd()
        os.chdir(cwd)
        try:
            actions = [(os.POSIX_SPAWN_DUP2, self.null, 0),
                       (os.POSIX_SPAWN_DUP2, self.null, 1),
                       (os.POSIX_SPAWN_DUP2, self.null, 2)]
            start = time.perf_counter()
            pid = os.posix_spawn(argv[0], argv, os.environ,
                                 file_actions=actions)
            _, status, _ = os.wait4(pid, 0)
            elapsed = time.perf_counter() - start
        finally:
            os.chdir(old)
        code = os.waitstatus_to_exitcode(status)
        if code != 0:
            out = subprocess.run(argv, cwd=cwd, capture_output=True)
            sys.exit(f"{' '.join(argv)} in {cwd} ended with {code}\n"
                     f"{out.stdout[-2000:]!r}\n{out.stderr[-2000:]!r}")
        return elapsed

    def side_by_side(self, jobs):
        """jobs: name -> (argv, cwd, before). Runs each once to warm up,
        then `runs` rounds of all jobs in turn; returns name -> median s,
        and under "rounds" name -> the times of each round."""
        times = {name: [] for name in jobs}
        for round_no in range(self.runs + 1):
            for name, (argv, cwd, before) in jobs.items():
                if before:
                    before()
                t = self.once(argv, cwd)
                if round_no:
                    times[name].append(t)
        result = {name: statistics.median(ts) for name, ts in times.items()}
        result["rounds"] = times
        return result


    def peak_rss_mb(self, argv, cwd, before=None):
        """Peak resident memory of one run, in MB (GNU time's %M)."""
        if before:
            before()
        out = os.path.join(cwd, ".rss")
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", out] + argv,
                       cwd=cwd, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True)
        with open(out) as f:
            kb = int(f.read().split()[-1])
        os.remove(out)
        return kb / 1024


def paired_ratio(result, program, floors):
    """The median, lowest and highest over the rounds of the program's time
    divided by the sum of its floors' times in the same round."""
    rounds = result["rounds"]
    ratios = [t / sum(rounds[f][i] for f in floors)
              for i, t in enumerate(rounds[program])]
    return statistics.median(ratios), min(ratios), max(ratios)


def ensure_base(data, name, files, per_area):
    root = os.path.join(data, f"b{name.lower()}")
    meta_path = os.path.join(root, "meta.json")
    if os.path.exists(meta_path):
        with open(meta_path) as f:
            meta = json.load(f)
        if (meta.get("files") == files and meta.get("seed") == SEED
                and meta.get("per_area") == per_area
                and meta.get("version") == gen_version()):
            return root, meta
    print(f"generating {root} ({files} files) ...", flush=True)
    subprocess.run([sys.executable, os.path.join(HERE, "gen_base.py"), root,
                    "--files", str(files), "--per-area", str(per_area),
                    "--seed", str(SEED)], check=True)
    with open(meta_path) as f:
        return root, json.load(f)


def settle(root):
    """Waits until every directory from the base's areas up to "/" changed
    more than two seconds ago: tolvik keeps no spelling of an area's
    directory below one changed a moment ago, and the name index's size
    counts every area's."""
    path = os.path.join(root, "files")
    newest = 0.0
    while True:
        newest = max(newest, os.stat(path).st_ctime)
        parent = os.path.dirname(path)
        if parent == path:
            break
        path = parent
    wait = newest + 3.0 - time.time()
    if wait > 0:
        time.sleep(wait)


def gen_version():
    sys.path.insert(0, HERE)
    import gen_base
    return gen_base.GENERATOR_VERSION


def sha256_file(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        while chunk := f.read(1 << 20):
            h.update(chunk)
    return h.hexdigest()


def check_index(root, meta):
    bad = []
    for name, want in meta["index"].items():
        path = os.path.join(root, "idx", name)
        if not os.path.exists(path):
            bad.append(f"{name} missing")
        elif os.path.getsize(path) != want["bytes"]:
            bad.append(f"{name} {os.path.getsize(path)} bytes, "
                       f"want {want['bytes']}")
        elif sha256_file(path) != want["sha256"]:
            bad.append(f"{name} differs")
    return "ok" if not bad else "; ".join(bad)


def spelling_table_bytes(meta):
    """The size of the spelling table at the end of the name index: a head
    of 48 bytes, an offset per path record and one more, and per area its
    path text, its host directory and a guard of 30 bytes for every
    component that the host spells otherwise (the path texts are upper
    case, the bases' directories are not)."""
    areas = [os.path.dirname(path) for path in meta["list_files"]]
    size = 48 + 4 * (len(areas) + 1)
    for adir in areas:
        text = adir.upper() + "\\"
        host = adir + "/"
        guards = sum(1 for part in adir.split("/") if part != part.upper())
        size += 2 + len(text.encode()) + 2 + len(host.encode()) + 2 + 30 * guards
    return size


def name_index_bytes(meta):
    """The size of the name index of the base's main index: header, an
    entry per record, a key per block of 128 entries, a top key per 128
    block keys (no name of the bases holds a separator), the spelling
    table."""
    n = meta["files"]
    blocks = (n + 127) // 128
    return (64 + 20 * n + 16 * blocks + 16 * ((blocks + 127) // 128)
            + spelling_table_bytes(meta))


def check_name_index(root, meta):
    path = os.path.join(root, "idx", "NAMES.IDX")
    if not os.path.exists(path):
        return "NAMES.IDX missing"
    size = os.path.getsize(path)
    want = name_index_bytes(meta)
    return "ok" if size == want else f"NAMES.IDX {size} bytes, want {want}"


def prepare_names(root):
    """The variant of a base with a name index: tolvik-names/ builds the
    same set and NAMES.IDX beside it, call-names/ answers the same request
    lists with HDNAMEINDEX set. Made anew from the base's own files."""
    with open(os.path.join(root, "tolvik", "tolvik.cfg")) as f:
        tolvik_cfg = f.read()
    main_line = next(line for line in tolvik_cfg.splitlines()
                     if line.startswith("HDMAININDEX "))
    names_line = "HDNAMEINDEX " + main_line.split(" ", 1)[1].replace("MAIN.IDX", "NAMES.IDX")
    tdir = os.path.join(root, "tolvik-names")
    os.makedirs(tdir, exist_ok=True)
    with open(os.path.join(tdir, "tolvik.cfg"), "w") as f:
        f.write(tolvik_cfg + names_line + "\n")
    call = os.path.join(root, "call")
    names_call = os.path.join(root, "call-names")
    os.makedirs(os.path.join(names_call, "pkt"), exist_ok=True)
    with open(os.path.join(call, "varnek.cfg")) as f:
        cfg = f.read()
    cfg = cfg.replace(f"PKTPATH {call}/", f"PKTPATH {names_call}/")
    cfg = cfg.replace(f"LOGFILE {call}/", f"LOGFILE {names_call}/")
    with open(os.path.join(names_call, "varnek.cfg"), "w") as f:
        f.write(cfg + names_line + "\n")
    for entry in os.listdir(call):
        if entry.startswith("session-"):
            with open(os.path.join(call, entry), "rb") as f:
                text = f.read()
            text = text.replace(f"RESPONSELIST {call}/".encode(),
                                f"RESPONSELIST {names_call}/".encode())
            with open(os.path.join(names_call, entry), "wb") as f:
                f.write(text)


def check_response(root, meta, requests, call="call"):
    path = os.path.join(root, call, "resp.lst")
    if not os.path.exists(path):
        return "no response list"
    with open(path, "rb") as f:
        lines = f.read().decode("cp437").split("\r\n")
    if lines and lines[-1] == "":
        lines.pop()
    if not lines or not lines[0].startswith("="):
        return "first line is not the packet"
    want = meta["responses"][str(requests)]
    got = lines[1:]
    if got == want:
        return "ok"
    for i, (g, w) in enumerate(zip(got, want)):
        if g != w:
            return f"line {i + 2}: {g!r}, want {w!r}"
    return f"{len(got)} file lines, want {len(want)}"


def clean_call(call):
    pkt = os.path.join(call, "pkt")
    for entry in os.listdir(pkt):
        os.remove(os.path.join(pkt, entry))
    for name in ("resp.lst", "VARNEK.LOG", "floor.lst", "floor.rpt"):
        try:
            os.remove(os.path.join(call, name))
        except FileNotFoundError:
            pass


def measure_tolvik(runner, tolvik, root, meta, names=False):
    floor = os.path.join(root, "idx", "FLOOR.BIN")
    set_bytes = meta["index_bytes"] + (name_index_bytes(meta) if names else 0)
    tolvik_dir = os.path.join(root, "tolvik-names" if names else "tolvik")
    # Each writer starts with no dirty pages left by the run before it, so
    # that no run pays for the write-back of another.
    jobs = {
        "tolvik": ([tolvik, "-H"], tolvik_dir, os.sync),
        "cat": (["/bin/cat"] + meta["list_files"], root, None),
        "write": (["/bin/dd", "if=/dev/zero", f"of={floor}", "bs=1M",
                   f"count={set_bytes}", "iflag=count_bytes",
                   "status=none"], root, os.sync),
    }
    runner.once(*jobs["tolvik"][:2])
    exact = check_index(root, meta)
    if names and exact == "ok":
        exact = check_name_index(root, meta)
    result = runner.side_by_side(jobs)
    os.remove(floor)
    result["rss"] = runner.peak_rss_mb([tolvik, "-H"], tolvik_dir)
    result["floor"] = result["cat"] + result["write"]
    result["ratio"], result["low"], result["high"] = paired_ratio(
        result, "tolvik", ("cat", "write"))
    result["exact"] = exact
    return result


def floor_job(call_floor, root, meta, requests, call):
    """The call's floor (bench/call_floor.cc): the files of the expected
    response list opened, stated, closed and written to two files, and a
    block of the name index read for each request."""
    listing = os.path.join(call, f"floor-{requests}.txt")
    with open(listing, "w") as f:
        f.write("\n".join(meta["responses"][str(requests)]) + "\n")
    names = os.path.join(root, "idx", "NAMES.IDX")
    return ([call_floor, listing, call, names, str(requests)], call,
            lambda: clean_call(call))


def measure_varnek(runner, varnek, root, meta, requests, call_name="call",
                   call_floor=None):
    call = os.path.join(root, call_name)
    session = os.path.join(call, f"session-{requests}.srif")
    argv = [varnek, session, "1"]
    clean_call(call)
    runner.once(argv, call)
    exact = check_response(root, meta, requests, call_name)
    jobs = {
        "varnek": (argv, call, lambda: clean_call(call)),
        "cat": (["/bin/cat", meta["main_index"]], root, None),
    }
    if call_floor:
        jobs["floor"] = floor_job(call_floor, root, meta, requests, call)
    result = runner.side_by_side(jobs)
    if call_floor:
        result["floor_ratio"] = paired_ratio(result, "floor", ("cat",))[0]
        result["over_floor"] = paired_ratio(result, "varnek", ("floor",))
    result["rss"] = runner.peak_rss_mb(argv, call, lambda: clean_call(call))
    clean_call(call)
    result["ratio"], result["low"], result["high"] = paired_ratio(
        result, "varnek", ("cat",))
    result["files"] = len(meta["responses"][str(requests)])
    result["exact"] = exact
    return result


def index_files(root):
    idx = os.path.join(root, "idx")
    return sorted(os.path.join(idx, name) for name in os.listdir(idx)
                  if name.endswith(".IDX"))


def evict(paths):
    """Drops the files' pages from the page cache (clean pages only: the
    set is written long before)."""
    for path in paths:
        fd = os.open(path, os.O_RDONLY)
        try:
            os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        finally:
            os.close(fd)


def resident_bytes(path):
    """The bytes of the file in the page cache (fincore), or None without
    fincore."""
    if not FINCORE:
        return None
    out = subprocess.run([FINCORE, "--bytes", "--noheadings", "--raw", "--output", "RES",
                          path], capture_output=True, text=True, check=True)
    return int(out.stdout.split()[0])


def measure_cold(runner, varnek, root, meta, requests):
    """The call with and without the name index, each run after the
    index set is evicted; the residency of the main index after an
    eviction and after one call with the name index."""
    files = index_files(root)
    main = meta["main_index"]
    jobs = {}
    for name, call_name in (("names", "call-names"), ("plain", "call")):
        call = os.path.join(root, call_name)
        argv = [varnek, os.path.join(call, f"session-{requests}.srif"), "1"]

        def before(call=call):
            clean_call(call)
            evict(files)
        jobs[name] = (argv, call, before)
    result = runner.side_by_side(jobs)
    call = os.path.join(root, "call-names")
    jobs["names"][2]()
    result["evicted"] = resident_bytes(main)
    runner.once(*jobs["names"][:2])
    result["touched"] = resident_bytes(main)
    result["exact"] = check_response(root, meta, requests, "call-names")
    clean_call(call)
    result["main_bytes"] = os.path.getsize(main)
    result["ratio"], result["low"], result["high"] = paired_ratio(result, "names", ("plain",))
    result["files"] = len(meta["responses"][str(requests)])
    return result


def cold_table(add, c, sizes):
    ms = lambda s: f"{s * 1000:9.1f}"
    kb = lambda b: "-" if b is None else f"{b / 1024:.0f}"
    add(f"varnek cold at {fmt_count(sizes[COLD_SIZE])} records (index set evicted before each "
        "run): with a name index vs without it")
    add("| requests | files sent | with ms | without ms | ratio | spread "
        "| main KB resident after eviction | after the call | main KB | output |")
    add("|---|---|---|---|---|---|---|---|---|---|")
    for requests in sorted(c):
        r = c[requests]
        add(f"| {requests} | {r['files']} | {ms(r['names'])} | {ms(r['plain'])} | "
            f"{r['ratio']:.2f} | {r['low']:.2f}-{r['high']:.2f} | {kb(r['evicted'])} | "
            f"{kb(r['touched'])} | {kb(r['main_bytes'])} | {r['exact']} |")
    add("")


def prepare_worst(root):
    """The worst request lists and their session files in call/ and
    call-names/ (made anew on each run)."""
    for call_name in ("call", "call-names"):
        call = os.path.join(root, call_name)
        with open(os.path.join(call, f"session-{WORST_NORMAL}.srif")) as f:
            session = f.read()
        for name, lines in WORST_LISTS.items():
            listing = os.path.join(call, f"req-{name}.txt")
            with open(listing, "w", newline="") as f:
                f.write("".join(line + "\r\n" for line in lines))
            text = "\n".join(f"REQUESTLIST {listing}"
                             if line.startswith("REQUESTLIST ") else line
                             for line in session.splitlines())
            with open(os.path.join(call, f"session-{name}.srif"), "w") as f:
                f.write(text + "\n")


def check_worst(call, name):
    """A worst call sends nothing (no pattern of it matches a name) and
    refuses what the default bound leaves over, each with its log line."""
    with open(os.path.join(call, "resp.lst"), "rb") as f:
        lines = [line for line in f.read().split(b"\r\n") if line]
    with open(os.path.join(call, "VARNEK.LOG"), "rb") as f:
        refused = f.read().count(b"(Max Open)")
    want = max(0, WORST_OPEN[name] - DEFAULT_OPEN_BOUND)
    if len(lines) != 1:
        return f"{len(lines) - 1} files sent, want 0"
    if refused != want:
        return f"{refused} refused, want {want}"
    return "ok"


def measure_worst(varnek, root, meta):
    """The worst calls and the normal one, each with and without the name
    index: median of WORST_RUNS runs after a warm-up that measures the
    peak memory; the output checked after the warm-up."""
    prepare_worst(root)
    runner = Runner(WORST_RUNS)
    results = {}
    for call_name in ("call-names", "call"):
        call = os.path.join(root, call_name)
        for name in [str(WORST_NORMAL)] + list(WORST_LISTS):
            argv = [varnek, os.path.join(call, f"session-{name}.srif"), "1"]
            print(f"varnek {WORST_SIZE} {name} in {call_name} ...", flush=True)
            rss = runner.peak_rss_mb(argv, call, lambda: clean_call(call))
            if name in WORST_LISTS:
                lines = len(WORST_LISTS[name])
                exact = check_worst(call, name)
                files = 0
            else:
                lines = int(name)
                exact = check_response(root, meta, lines, call_name)
                files = len(meta["responses"][name])
            jobs = {"varnek": (argv, call, lambda: clean_call(call)),
                    "cat": (["/bin/cat", meta["main_index"]], root, None)}
            r = runner.side_by_side(jobs)
            clean_call(call)
            r["ratio"], r["low"], r["high"] = paired_ratio(r, "varnek", ("cat",))
            r.update(rss=rss, exact=exact, lines=lines, files=files,
                     open=WORST_OPEN.get(name, 0))
            results[(call_name, name)] = r
    return results


def worst_table(add, w, sizes):
    add(f"varnek worst calls at {fmt_count(sizes[WORST_SIZE])} records beside a normal one "
        f"(default MAXOPENPATTERNS {DEFAULT_OPEN_BOUND}), median of {WORST_RUNS} runs")
    add("| call | name index | request lines | tried on every record | refused | files sent "
        "| varnek ms | cat ms | ratio | spread | peak RSS MB | output |")
    add("|---|---|---|---|---|---|---|---|---|---|---|---|")
    for (call_name, name), r in w.items():
        tried = min(r["open"], DEFAULT_OPEN_BOUND)
        add(f"| {name if name in WORST_LISTS else 'normal'} | "
            f"{'yes' if call_name == 'call-names' else 'no'} | {r['lines']} | {tried} | "
            f"{r['open'] - tried} | {r['files']} | {r['varnek'] * 1000:9.1f} | "
            f"{r['cat'] * 1000:9.1f} | {r['ratio']:.2f} | {r['low']:.2f}-{r['high']:.2f} | "
            f"{r['rss']:.1f} | {r['exact']} |")
    add("")


def verdict(ok):
    return "holds" if ok else "MISSED"


def varnek_table(add, title, v, sizes):
    ms = lambda s: f"{s * 1000:9.1f}"
    floors = any("floor" in r for r in v.values())
    add(title)
    add("| records | requests | files sent | varnek ms | cat ms | ratio "
        "| spread | " + ("floor ms | floor / cat | varnek / floor | " if floors else "") +
        "ns/record | peak RSS MB | output |")
    add("|---|---|---|---|---|---|---|" + ("---|---|---|" if floors else "") + "---|---|---|")
    for key in sorted(v, key=lambda k: (sizes[k[0]], k[1])):
        r = v[key]
        n = sizes[key[0]]
        over = r.get("over_floor")
        floor = (f"{ms(r['floor'])} | {r['floor_ratio']:.2f} | "
                 f"{over[0]:.2f} ({over[1]:.2f}-{over[2]:.2f}) | " if "floor" in r
                 else "- | - | - | " if floors else "")
        add(f"| {fmt_count(n)} | {key[1]} | {r['files']} | {ms(r['varnek'])} | "
            f"{ms(r['cat'])} | {r['ratio']:.2f} | "
            f"{r['low']:.2f}-{r['high']:.2f} | {floor}"
            f"{r['varnek'] / n * 1e9:.1f} | {r['rss']:.1f} | {r['exact']} |")
    add("")


def tolvik_table(add, title, t, sizes):
    ms = lambda s: f"{s * 1000:9.1f}"
    add(title)
    add("| files | tolvik ms | cat ms | write ms | floor ms | ratio "
        "| spread | ns/file | peak RSS MB | output |")
    add("|---|---|---|---|---|---|---|---|---|---|")
    for key in sorted(t, key=lambda k: sizes[k]):
        r = t[key]
        n = sizes[key]
        add(f"| {fmt_count(n)} | {ms(r['tolvik'])} | {ms(r['cat'])} | "
            f"{ms(r['write'])} | {ms(r['floor'])} | {r['ratio']:.2f} | "
            f"{r['low']:.2f}-{r['high']:.2f} | "
            f"{r['tolvik'] / n * 1e9:.1f} | {r['rss']:.1f} | {r['exact']} |")
    add("")


def report(results, sizes, nproc, runs, out, load):
    t = results["tolvik"]
    tn = results["tolvik_names"]
    v = results["varnek"]
    vn = results["varnek_names"]
    w = results["worst"]
    c = results["cold"]
    lines = []
    add = lines.append
    add(f"Machine: nproc {nproc}, load average {load[0]:.1f} at the start "
        f"and {os.getloadavg()[0]:.1f} at the end; warm cache; whole "
        f"processes; median of {runs} runs after a warm-up.")
    add("")
    # A table of a program that was not measured (--only) is left out.
    if vn:
        varnek_table(add, "varnek served call with a name index (HDNAMEINDEX) vs `cat` of the "
                     "main index", vn, sizes)
    if v:
        varnek_table(add, "varnek served call without a name index (every record read) vs "
                     "`cat` of the main index", v, sizes)
    if t:
        tolvik_table(add, "tolvik -H vs `cat` of the list files + `dd` of the index set's bytes",
                     t, sizes)
    if tn:
        tolvik_table(add, "tolvik -H with a name index (HDNAMEINDEX) vs `cat` of the list files "
                     "+ `dd` of the set's bytes, name index included", tn, sizes)
    if c:
        cold_table(add, c, sizes)
    if w:
        worst_table(add, w, sizes)
    add("Ratios and targets")
    checks = []

    def check(label, value, limit, text):
        checks.append((label, value, limit))
        add(f"- {label}: {text} -> {verdict(value <= limit)}")

    names = sorted(sizes, key=sizes.get)
    s100, s200, s1m, s4m = names[:4]
    s10m = names[4] if len(names) > 4 else None
    slack = TARGETS["linear_slack"]
    for requests, limit in TARGETS["varnek_1M"].items():
        if (s1m, requests) in vn:
            r = vn[(s1m, requests)]
            check(f"varnek {fmt_count(sizes[s1m])} x {requests} / cat", r["ratio"], limit,
                  f"{r['ratio']:.2f}, rounds {r['low']:.2f}-{r['high']:.2f} "
                  f"(target <= {limit:g})")
    r = vn.get((s1m, 500))
    if r and "over_floor" in r:
        median, low, high = r["over_floor"]
        check(f"varnek {fmt_count(sizes[s1m])} x 500 / its floor", median,
              TARGETS["varnek_500_floor"],
              f"{median:.2f}, rounds {low:.2f}-{high:.2f} "
              f"(target <= {TARGETS['varnek_500_floor']:g})")
    for requests in (1, 20):
        if s10m and (s10m, requests) in vn and (s1m, requests) in vn:
            g = vn[(s10m, requests)]["varnek"] / vn[(s1m, requests)]["varnek"]
            check(f"varnek {fmt_count(sizes[s10m])} x {requests} / {fmt_count(sizes[s1m])} "
                  f"x {requests}", g, TARGETS["varnek_10M_over_1M"],
                  f"{g:.2f} (target <= {TARGETS['varnek_10M_over_1M']:g})")
    for size in (s1m, s10m):
        if size and size in t and size in tn:
            g = tn[size]["tolvik"] / t[size]["tolvik"]
            check(f"tolvik {fmt_count(sizes[size])} with / without a name index", g,
                  TARGETS["tolvik_names_over_plain"],
                  f"{g:.2f} (target <= {TARGETS['tolvik_names_over_plain']:g})")
    for requests in (1, 20, 100, 500):
        if (s1m, requests) in v:
            r = v[(s1m, requests)]
            add(f"- without a name index, varnek {fmt_count(sizes[s1m])} x {requests} / cat: "
                f"{r['ratio']:.2f}, rounds {r['low']:.2f}-{r['high']:.2f}")
    for requests, r in sorted(c.items()):
        check(f"cold {fmt_count(sizes[COLD_SIZE])} x {requests}, with / without a name index",
              r["ratio"], TARGETS["cold_ratio"],
              f"{r['ratio']:.2f}, rounds {r['low']:.2f}-{r['high']:.2f} "
              f"(target <= {TARGETS['cold_ratio']:g})")
    if s200 in t:
        add(f"- tolvik {fmt_count(sizes[s200])} / floor: {t[s200]['ratio']:.2f}")
    if s1m in t:
        r = t[s1m]
        check(f"tolvik {fmt_count(sizes[s1m])} / floor", r["ratio"], TARGETS["tolvik_1M"],
              f"{r['ratio']:.2f}, rounds {r['low']:.2f}-{r['high']:.2f} "
              f"(target <= {TARGETS['tolvik_1M']:g})")
    if s1m in tn:
        r = tn[s1m]
        add(f"- tolvik with a name index {fmt_count(sizes[s1m])} / floor: {r['ratio']:.2f}, "
            f"rounds {r['low']:.2f}-{r['high']:.2f}")
    for label, table in (("varnek", vn), ("varnek without a name index", v)):
        for a, b in ((s100, s1m), (s1m, s4m), (s4m, s10m)):
            if (a, 20) in table and (b, 20) in table:
                g = table[(b, 20)]["varnek"] / table[(a, 20)]["varnek"]
                p = sizes[b] / sizes[a]
                check(f"{label} growth {fmt_count(sizes[a])}->"
                      f"{fmt_count(sizes[b])} records", g / p, slack,
                      f"x{g:.2f} for x{p:g} records "
                      f"(linear: <= x{p * slack:.1f})")
        if (s1m, 100) in table and (s1m, 500) in table:
            g = table[(s1m, 500)]["varnek"] / table[(s1m, 100)]["varnek"]
            check(f"{label} 500 / 100 requests", g, TARGETS["varnek_500_over_100"],
                  f"x{g:.2f} (target <= x{TARGETS['varnek_500_over_100']:.0f})")
        if (s1m, 1) in table and (s1m, 500) in table:
            one, many = table[(s1m, 1)], table[(s1m, 500)]
            per = (many["varnek"] - one["varnek"]) / 499 * 1000
            add(f"- {label} cost per extra request at {fmt_count(sizes[s1m])}: {per:.3f} ms")
            if many["files"] > one["files"]:
                per_file = ((many["varnek"] - one["varnek"])
                            / (many["files"] - one["files"]) * 1e6)
                add(f"- {label} cost per file sent at {fmt_count(sizes[s1m])} "
                    f"(1 vs 500 requests, {one['files']} vs {many['files']} files): "
                    f"{per_file:.1f} us")
    for label, table in (("tolvik", t), ("tolvik with a name index", tn)):
        for a, b in ((s100, s1m), (s1m, s4m), (s4m, s10m)):
            if a in table and b in table:
                g = table[b]["tolvik"] / table[a]["tolvik"]
                p = sizes[b] / sizes[a]
                f = table[b]["floor"] / table[a]["floor"]
                check(f"{label} growth {fmt_count(sizes[a])}->"
                      f"{fmt_count(sizes[b])} files", g / p, slack,
                      f"x{g:.2f} for x{p:g} files (linear: <= x{p * slack:.1f};"
                      f" its floor grew x{f:.2f})")
    for (call_name, name), r in w.items():
        if name in WORST_LISTS:
            check(f"worst call {name}{' with a name index' if call_name == 'call-names' else ''}",
                  r["varnek"], WORST_TARGET_S,
                  f"{r['varnek']:.2f} s (target <= {WORST_TARGET_S:g} s)")
    if w:
        add(f"- worst calls peak RSS: at most {max(r['rss'] for r in w.values()):.1f} MB "
            f"(10,000 request lines; the same at every size of base)")
    every_varnek = list(v.values()) + list(vn.values())
    every_tolvik = list(t.values()) + list(tn.values())
    for program, rss in (("varnek", [r["rss"] for r in every_varnek]),
                         ("tolvik", [r["rss"] for r in every_tolvik])):
        if rss:
            check(f"{program} peak RSS, every size", max(rss), TARGETS["rss_mb"],
                  f"at most {max(rss):.1f} MB (target <= {TARGETS['rss_mb']:g} MB)")
    for label, table in (("varnek", vn), ("varnek without a name index", v)):
        vr = [table[k]["rss"] for k in table if k[1] == 20]
        if len(vr) > 1:
            d = max(vr) - min(vr)
            check(f"{label} memory flat in records", d, TARGETS["flat_rss_mb"],
                  f"spread {d:.1f} MB over {len(vr)} sizes "
                  f"(flat: <= {TARGETS['flat_rss_mb']:.0f} MB)")
    for label, table in (("tolvik", t), ("tolvik with a name index", tn)):
        tr = [table[k]["rss"] for k in table]
        if len(tr) > 1:
            d = max(tr) - min(tr)
            check(f"{label} memory flat in files", d, TARGETS["flat_rss_mb"],
                  f"spread {d:.1f} MB over {len(tr)} sizes "
                  f"(flat: <= {TARGETS['flat_rss_mb']:.0f} MB)")
    outputs = [r["exact"] for r in every_varnek + every_tolvik + list(w.values())
               + list(c.values())]
    add(f"- output as expected: "
        f"{'all' if all(o == 'ok' for o in outputs) else 'NOT ALL'}")
    text = "\n".join(lines)
    print(text)
    if out:
        with open(out, "w") as f:
            f.write(text + "\n")
    exact = all(o == "ok" for o in outputs)
    return exact, all(value <= limit for _, value, limit in checks)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True,
                        help="directory holding the built varnek and tolvik")
    parser.add_argument("--data", help="where the bases are kept "
                        "(default: BIN/bench-data)")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--quick", action="store_true",
                        help="every size divided by ten (a smoke run)")
    parser.add_argument("--only", choices=("tolvik", "varnek", "cold", "worst"))
    parser.add_argument("--large", action="store_true",
                        help="also a base of 10M files (list files only)")
    parser.add_argument("--drop-largest", action="store_true",
                        help="delete the largest base after the run")
    parser.add_argument("--out", help="also write the report to this file")
    parser.add_argument("--strict", action="store_true",
                        help="exit 1 when a target is missed")
    args = parser.parse_args()
    if args.runs < 5:
        sys.exit("at least 5 runs")
    tolvik = os.path.abspath(os.path.join(args.bin, "tolvik"))
    varnek = os.path.abspath(os.path.join(args.bin, "varnek"))
    data = os.path.abspath(args.data or os.path.join(args.bin, "bench-data"))
    call_floor = os.path.abspath(os.path.join(args.bin, "bench", "call_floor"))
    if not os.access(call_floor, os.X_OK):
        print(f"no {call_floor}: the calls are measured without their floor")
        call_floor = None
    scale = 10 if args.quick else 1
    sizes = {k: n // scale for k, n in
             (SIZES | (LARGE if args.large else {})).items()}
    varnek_points = VARNEK_POINTS + (LARGE_POINTS if args.large else ())
    per_area = 10000 // scale
    runner = Runner(args.runs)
    load = os.getloadavg()
    results = {"tolvik": {}, "tolvik_names": {}, "varnek": {}, "varnek_names": {},
               "worst": {}, "cold": {}}
    for name in sorted(sizes, key=sizes.get):
        if args.only in ("worst", "cold") and name != WORST_SIZE:
            continue
        root, meta = ensure_base(data, name, sizes[name], per_area)
        prepare_names(root)
        settle(root)
        points = [r for s, r in varnek_points if s == name]
        if args.only in (None, "tolvik") and name in TOLVIK_SIZES:
            print(f"tolvik {fmt_count(sizes[name])} ...", flush=True)
            results["tolvik"][name] = measure_tolvik(runner, tolvik, root,
                                                     meta)
            # Last, so that the name index fits the main index left behind.
            results["tolvik_names"][name] = measure_tolvik(
                runner, tolvik, root, meta, names=True)
        elif points:
            runner.once([tolvik, "-H"], os.path.join(root, "tolvik-names"))
        if args.only in (None, "varnek"):
            for requests in points:
                print(f"varnek {fmt_count(sizes[name])} x {requests} ...",
                      flush=True)
                results["varnek"][(name, requests)] = measure_varnek(
                    runner, varnek, root, meta, requests)
                results["varnek_names"][(name, requests)] = measure_varnek(
                    runner, varnek, root, meta, requests, "call-names", call_floor)
        if args.only in (None, "cold") and name == COLD_SIZE:
            os.sync()  # the set just written can only be evicted once it is on disk
            for requests in COLD_REQUESTS:
                print(f"varnek cold {fmt_count(sizes[name])} x {requests} ...", flush=True)
                results["cold"][requests] = measure_cold(runner, varnek, root, meta, requests)
        if args.only in (None, "worst") and name == WORST_SIZE:
            results["worst"] = measure_worst(varnek, root, meta)
        if args.drop_largest and name == max(sizes, key=sizes.get):
            shutil.rmtree(root)
    print()
    exact, met = report(results, sizes, len(os.sched_getaffinity(0)),
                        args.runs, args.out, load)
    # Output that differs from the expected bytes is an error; a missed
    # target only with --strict.
    if not exact:
        return 2
    return 1 if args.strict and not met else 0


if __name__ == "__main__":
    sys.exit(main())
