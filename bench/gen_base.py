#!/usr/bin/env python3
"""Generates a deterministic file base for the benchmarks.

A base is A areas of M files each: lower-case area directories with a
FILES.BBS list, a tolvik.cfg that indexes them, and a call directory with
varnek.cfg, templates, request lists of R requests and their session files.
Alongside it writes what the programs must produce: the SHA-256 and size of
each index file, and for each request list the file lines of the response
list, so that a measurement can also confirm the output is unchanged.

Only the files that some request can reach are created on disk (a few bytes
each); the others are only listed. Neither program opens a listed file that
no request matches, so this changes no measured work and keeps a base of
millions of files to a few hundred megabytes.

Usage: gen_base.py ROOT --files N [--per-area M] [--seed S] [--requests R...]
"""

import argparse
import hashlib
import json
import os
import shutil
import struct
import sys

# Request lists that every base gets; the first R requests of one pool.
DEFAULT_REQUEST_COUNTS = (1, 20, 100, 500)
POOL_SIZE = 500

EXTENSIONS = ("ZIP", "ZIP", "ZIP", "ZIP", "ARJ", "LZH", "RAR", "TXT", "EXE",
              "PDF", "7Z", "GZ")
WORDS = ("utility", "archive", "editor", "version", "update", "fidonet",
         "mailer", "nodelist", "tosser", "packer", "viewer", "driver",
         "source", "docs", "german", "english", "shareware", "freeware",
         "os/2", "dos", "tool", "script", "patch", "fix", "beta", "final",
         "release", "manual", "terminal", "modem", "bbs", "door", "game",
         "graphics", "sound", "network", "backup", "disk", "file", "text")
PREFIX_SPACE = 26 ** 5
PREFIX_MUL = 7_919_007  # odd and not a multiple of 13: a bijection mod 26^5
PREFIX_ADD = 1_234_567
MAX_DIR_LEN = 99


class Rng:
    """splitmix64: the same numbers on every Python version."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFFFFFFFFFF

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & 0xFFFFFFFFFFFFFFFF
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & 0xFFFFFFFFFFFFFFFF
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & 0xFFFFFFFFFFFFFFFF
        return z ^ (z >> 31)

    def below(self, n):
        return self.next() % n

    def shuffle(self, items):
        for i in range(len(items) - 1, 0, -1):
            j = self.below(i + 1)
            items[i], items[j] = items[j], items[i]


def family_prefix(family):
    """Five letters, different for every family number below 26^5."""
    v = (family * PREFIX_MUL + PREFIX_ADD) % PREFIX_SPACE
    letters = []
    for _ in range(5):
        letters.append(chr(ord("A") + v % 26))
        v //= 26
    return "".join(letters)


def build_names(total, rng):
    """File names in base order, with the family of each file.

    Files come in families of one to four names that share a five-letter
    prefix and an extension (QWERT001.ZIP, QWERT002.ZIP, ...), so a pattern
    such as QWERT*.ZIP matches exactly one family: a few files."""
    names = []
    families = []  # (prefix, extension, first index, count)
    family = 0
    while len(names) < total:
        count = min(1 + rng.below(4), total - len(names))
        prefix = family_prefix(family)
        ext = EXTENSIONS[rng.below(len(EXTENSIONS))]
        families.append((prefix, ext, len(names), count))
        for member in range(count):
            names.append(f"{prefix}{member + 1:03d}.{ext}")
        family += 1
    return names, families


def description(rng):
    words = [WORDS[rng.below(len(WORDS))] for _ in range(3 + rng.below(10))]
    text = " ".join(words)
    return text[0].upper() + text[1:]


# --- The 8.3 matching rules, for the expected response lists. ---

def form_83(text):
    """The 12-character 8.3 form, or None when the part before the dot is
    longer than 8 characters."""
    cut = max(text.rfind("\\"), text.rfind(":"))
    text = text[cut + 1:]
    form = []
    end = 8
    for ch in text:
        if len(form) >= 12:
            break
        if ch == "*":
            while len(form) < end:
                form.append("?")
        elif ch == ".":
            if len(form) > 8:
                return None
            while len(form) < 8:
                form.append(" ")
            form.append(".")
            end = 12
        else:
            form.append(ch.upper() if "a" <= ch <= "z" else ch)
    while len(form) < 12:
        form.append("." if len(form) == 8 else " ")
    return "".join(form[:12])


def wildcard_matches(pattern, name):
    p = form_83(pattern)
    n = form_83(name)
    if p is None or n is None:
        return False
    return all(pc == "?" or pc == nc for pc, nc in zip(p, n))


def is_wildcard(text):
    return "*" in text or "?" in text


# --- Requests. ---

def build_request_pool(names, families, rng):
    """POOL_SIZE distinct requests: in each block of ten, seven names that
    exist, one that exists nowhere and two wildcards over one family."""
    multi = [f for f in families if f[3] >= 2]
    used = set()
    pool = []
    missing_family = len(families)
    while len(pool) < POOL_SIZE:
        block = ["plain"] * 7 + ["missing"] + ["wild"] * 2
        rng.shuffle(block)
        if not pool:
            block.remove("plain")
            block.insert(0, "plain")
        for kind in block:
            while True:
                if kind == "plain":
                    line = names[rng.below(len(names))]
                elif kind == "missing":
                    line = f"{family_prefix(missing_family)}001.ZIP"
                    missing_family += 1
                else:
                    prefix, ext, _, count = multi[rng.below(len(multi))]
                    shape = rng.below(5)
                    if shape < 3:
                        line = f"{prefix}*.{ext}"
                    elif shape == 3:
                        line = f"{prefix}00?.{ext}"
                    else:
                        line = f"{prefix}*.*"
                if line not in used:
                    break
            used.add(line)
            # Request lines come in either case; the processor upper-cases.
            pool.append(line.lower() if rng.below(2) else line)
            if len(pool) == POOL_SIZE:
                break
    return pool


def expected_response(names, families, area_of, area_dirs, requests):
    """The file lines of the response list, in the order the request loop
    sends them: records in index order, and for each record the requests in
    order; a plain name that is sent ends the record, a wildcard does not."""
    reqs = [r.upper() for r in requests]
    by_name = {}
    for k, r in enumerate(reqs):
        if not is_wildcard(r):
            by_name.setdefault(r, []).append(k)
    candidates = {}  # record index -> request numbers that match it
    for k, r in enumerate(reqs):
        if is_wildcard(r):
            prefix = r[:5]
            for fam in families_by_prefix(families).get(prefix, []):
                _, _, first, count = fam
                for i in range(first, first + count):
                    if wildcard_matches(r, names[i]):
                        candidates.setdefault(i, []).append(k)
    name_index = index_of_names(names)
    for r, ks in by_name.items():
        i = name_index.get(r)
        if i is not None:
            candidates.setdefault(i, []).extend(ks)
    lines = []
    for i in sorted(candidates):
        for k in sorted(candidates[i]):
            lines.append("+" + os.path.join(area_dirs[area_of(i)], names[i]))
            if not is_wildcard(reqs[k]):
                break
    return lines, sorted(candidates)


_cache = {}


def families_by_prefix(families):
    key = ("fam", id(families))
    if key not in _cache:
        table = {}
        for fam in families:
            table.setdefault(fam[0], []).append(fam)
        _cache[key] = table
    return _cache[key]


def index_of_names(names):
    key = ("names", id(names))
    if key not in _cache:
        _cache[key] = {n: i for i, n in enumerate(names)}
    return _cache[key]


# --- The index set tolvik must write. ---

class RecordStream:
    """Hashes one index file as it is built, through one reused record
    buffer: a text overwrites the field only up to its NUL."""

    def __init__(self, size):
        self.buffer = bytearray(size)
        self.hash = hashlib.sha256()
        self.chunk = bytearray()
        self.bytes = 0

    def put_text(self, at, text):
        raw = text.encode("cp437") + b"\0"
        self.buffer[at:at + len(raw)] = raw

    def emit(self):
        self.chunk += self.buffer
        self.bytes += len(self.buffer)
        if len(self.chunk) >= 1 << 20:
            self.hash.update(self.chunk)
            self.chunk = bytearray()

    def digest(self):
        self.hash.update(self.chunk)
        self.chunk = bytearray()
        return self.hash.hexdigest()


def write_base(args):
    root = os.path.abspath(args.root)
    total = args.files
    per_area = args.per_area
    areas = (total + per_area - 1) // per_area
    rng = Rng(args.seed)
    names, families = build_names(total, rng)

    files_dir = os.path.join(root, "files")
    idx_dir = os.path.join(root, "idx")
    call_dir = os.path.join(root, "call")
    tolvik_dir = os.path.join(root, "tolvik")
    for d in (files_dir, idx_dir, call_dir, tolvik_dir,
              os.path.join(call_dir, "pkt")):
        os.makedirs(d, exist_ok=True)

    area_dirs = [os.path.join(files_dir, f"a{a:04d}") for a in range(areas)]
    if len(area_dirs[-1].upper()) + 1 > MAX_DIR_LEN:
        sys.exit(f"root too long for a {MAX_DIR_LEN}-character directory")

    def area_of(i):
        return i // per_area

    main = RecordStream(28)
    path = RecordStream(124)
    desc = RecordStream(270)
    list_bytes = 0
    list_files = []
    for a, adir in enumerate(area_dirs):
        os.makedirs(adir, exist_ok=True)
        dir_text = adir.upper() + "\\"
        path.put_text(0, dir_text)
        path.put_text(100, "")
        path.buffer[120:124] = struct.pack("<i", 1)
        path.emit()
        out = []
        for i in range(a * per_area, min(total, (a + 1) * per_area)):
            text = description(rng)
            out.append(f"{names[i]:<12} {text}\r\n")
            # The description starts at column 13: the blank before it.
            main.put_text(0, names[i])
            main.buffer[16:28] = struct.pack("<iiHH", a + 1, i + 1, 0, 0)
            main.emit()
            desc.put_text(0, " " + text)
            desc.emit()
            if rng.below(5) == 0:
                # A continuation line: skipped by the builder.
                out.append(" " * 25 + "| " + description(rng) + "\r\n")
        data = "".join(out).encode("cp437")
        list_path = os.path.join(adir, "FILES.BBS")
        with open(list_path, "wb") as f:
            f.write(data)
        list_bytes += len(data)
        list_files.append(list_path)

    index = {
        "MAIN.IDX": {"sha256": main.digest(), "bytes": main.bytes},
        "PATH.IDX": {"sha256": path.digest(), "bytes": path.bytes},
        "DESC.IDX": {"sha256": desc.digest(), "bytes": desc.bytes},
    }
    idx_upper = idx_dir.upper()
    with open(os.path.join(tolvik_dir, "tolvik.cfg"), "w") as f:
        f.write(f"; Bench base: {total} files in {areas} areas, seed "
                f"{args.seed}\n")
        f.write("DESCBEGIN 13\n")
        f.write(f"HDMAININDEX {idx_upper}/MAIN.IDX\n")
        f.write(f"HDMAINPATHINDEX {idx_upper}/PATH.IDX\n")
        f.write(f"HDMAINDESCINDEX {idx_upper}/DESC.IDX\n")
        for adir in area_dirs:
            f.write(f"HD A {adir} {adir}/FILES.BBS\n")

    pool = build_request_pool(names, families, rng)
    write_call(call_dir, idx_upper)
    responses = {}
    reachable = set()
    for r in args.requests:
        requests = pool[:r]
        req_path = os.path.join(call_dir, f"req-{r}.txt")
        with open(req_path, "wb") as f:
            f.write("".join(q + "\r\n" for q in requests).encode("cp437"))
        with open(os.path.join(call_dir, f"session-{r}.srif"), "wb") as f:
            f.write(session_text(req_path,
                                 os.path.join(call_dir, "resp.lst")))
        lines, hit = expected_response(names, families, area_of, area_dirs,
                                       requests)
        responses[str(r)] = lines
        reachable.update(hit)
    for i in sorted(reachable):
        with open(os.path.join(area_dirs[area_of(i)], names[i]), "wb") as f:
            f.write(f"{names[i]} {i}\n".encode())

    meta = {
        "files": total, "areas": areas, "per_area": per_area,
        "seed": args.seed, "list_bytes": list_bytes,
        "list_files": list_files, "index": index,
        "index_bytes": sum(v["bytes"] for v in index.values()),
        "main_index": os.path.join(idx_dir, "MAIN.IDX"),
        "responses": responses, "created_files": len(reachable),
        "requests": list(args.requests), "version": GENERATOR_VERSION,
    }
    with open(os.path.join(root, "meta.json"), "w") as f:
        json.dump(meta, f)
    return meta


def session_text(req_path, resp_path):
    lines = ["SYSOP Bench Caller", "AKA 2:5020/1@fidonet", "BAUD 115200",
             "TIME -1", f"REQUESTLIST {req_path}", f"RESPONSELIST {resp_path}",
             "REMOTESTATUS PROTECTED", "SYSTEMSTATUS LISTED",
             "MAILER binkd/1.1"]
    return "".join(line + "\r\n" for line in lines).encode()


def write_call(call_dir, idx_upper):
    big = "100000"
    cfg = [
        "; varnek for the benchmarks",
        f"HDMAININDEX {idx_upper}/MAIN.IDX",
        f"HDMAINPATHINDEX {idx_upper}/PATH.IDX",
        f"HDMAINDESCINDEX {idx_upper}/DESC.IDX",
        f"PKTPATH {call_dir}/pkt",
        f"LOGFILE {call_dir}/varnek.log",
        f"VNHEADER {call_dir}/header.tpl",
        f"VNFOOTER {call_dir}/footer.tpl",
        f"VNNOTFOUND {call_dir}/notfound.tpl",
        "ADDRESS * 2:5020/2",
        "SYSOP Bench Sysop",
        "BBSNAME Bench Box",
        "MAILER BINKD",
        "PASSWORDFILE NEIN",
        "TEXTFILENOTFOUND nicht gefunden",
        "TEXTLIMFILES Dateilimit erreicht",
        "TEXTLIMMINUT Zeitlimit erreicht",
        "TEXTLIMKILOB Kilobytelimit erreicht",
        "TEXTPWERROR Passwort falsch",
        "TEXTNOACCESS kein Zugriff",
        "TEXTNOREQ nicht requestbar",
    ]
    for cls in ("U", "K", "P"):
        cfg.append(f"{cls}LIMITFILES * {big}")
        cfg.append(f"{cls}LIMITMINUTEN * {big}")
        cfg.append(f"{cls}LIMITKILOBYTE * 100000000")
    with open(os.path.join(call_dir, "varnek.cfg"), "w") as f:
        f.write("\n".join(cfg) + "\n")
    templates = {
        "header.tpl": "Hallo @YOURNAME,\n\nDein Request bei @BBSNAME "
                      "(@MYAKA):\n\n",
        "footer.tpl": "\nGesendet: @ESFILES Dateien, @ESKILOB KB, etwa "
                      "@ESMINUT Minuten.\n\nGruss, @SYSOP\n",
        "notfound.tpl": "\nFolgende Requests konnten nicht erfuellt werden:\n",
    }
    for name, text in templates.items():
        with open(os.path.join(call_dir, name), "w") as f:
            f.write(text)


GENERATOR_VERSION = 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root")
    parser.add_argument("--files", type=int, required=True)
    parser.add_argument("--per-area", type=int, default=10000)
    parser.add_argument("--seed", type=int, default=20240601)
    parser.add_argument("--requests", type=int, nargs="+",
                        default=list(DEFAULT_REQUEST_COUNTS))
    args = parser.parse_args()
    if max(args.requests) > POOL_SIZE:
        sys.exit(f"at most {POOL_SIZE} requests")
    if os.path.exists(args.root):
        shutil.rmtree(args.root)
    meta = write_base(args)
    print(f"{args.root}: {meta['files']} files in {meta['areas']} areas, "
          f"{meta['list_bytes']} list bytes, {meta['index_bytes']} index "
          f"bytes, {meta['created_files']} files on disk")


if __name__ == "__main__":
    main()
