#!/usr/bin/env bash
# Builds varnek, tolvik and pktview and runs the demo system in demo/: the
# index is built, one call is answered, and the answer is shown as text.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
build="$top/build/demo"
demo="$top/demo"

need=()
for tool in cmake g++ make; do
  command -v "$tool" >/dev/null || need+=("$tool")
done
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq cmake g++ make
  else
    echo "demo: missing ${need[*]} (install them, or run this as root)" >&2
    exit 1
  fi
fi

echo "Building into build/demo ..."
cmake -S . -B "$build" -DVARNEK_TESTS=OFF -DVARNEK_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target varnek tolvik pktview >/dev/null

# A fresh copy of the sample system; git keeps no file times, so the two
# nodelists get theirs here (the magic name NODELIST sends the newest).
rm -rf "$demo"
cp -r samples "$demo"
mkdir -p "$demo/pakete" "$demo/temp"
touch -d '2024-12-16 06:00' "$demo/nodeliste/NODELIST.350"
touch -d '2024-12-23 06:00' "$demo/nodeliste/NODELIST.357"
cd "$demo"

heading() { printf '\n\033[1m=== %s\033[0m\n' "$*"; }
# The programs write code page 437 and clear the screen first; here their
# output is shown as UTF-8 and the screen is kept.
console() { sed 's/\x1b\[2J//g' | iconv -f CP437 -t UTF-8; }
text_file() { tr -d '\r' <"$1" | iconv -f CP437 -t UTF-8; }

heading "Demo system in $demo"
echo "File areas with FILES.BBS lists under dateien/, tolvik.cfg, varnek.cfg,"
echo "German templates under vorlagen/, a session file anruf.srf as binkd"
echo "writes it, and the caller's request list anruf.req:"
text_file anruf.req | sed 's/^/    /'

heading "tolvik -H (builds the hard-disk index)"
"$build/tolvik" -H | console

heading "varnek anruf.srf 1 (answers the call on task 1)"
set +e
"$build/varnek" anruf.srf 1 | console
status=${PIPESTATUS[0]}
set -e
echo "exit code $status"

heading "Response list anruf.rsp (= sent and deleted, + sent and kept)"
text_file anruf.rsp

heading "Activity log VARNEK1.LOG"
text_file VARNEK1.LOG

heading "The packets of the call, shown by pktview"
packets=$(tr -d '\r' <anruf.rsp | sed -n 's/^=\(.*\.pkt\)$/\1/p')
# shellcheck disable=SC2086
"$build/tools/pktview" $packets
