#!/usr/bin/env bash
# Builds varnek, tolvik and pktview and runs the demo system in demo/: the
# index is built, one call is answered, and the answer is shown as text;
# then a second call asks for long names and a file in a deep directory.
# "demo.sh" runs the German sample system, "demo.sh en" the English one.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
build="$top/build/demo"
demo="$top/demo"

case "${1:-de}" in
  de) samples=samples; session=anruf.srf; requests=anruf.req; response=anruf.rsp
      packets=pakete; nodelist=nodeliste; templates=vorlagen
      long_session=lang.srf; long_requests=lang.req; long_response=lang.rsp
      long_area=dateien/quellen ;;
  en) samples=samples/en; session=call.srf; requests=call.req; response=call.rsp
      packets=packets; nodelist=nodelist; templates=templates
      long_session=long.srf; long_requests=long.req; long_response=long.rsp
      long_area=files/sources ;;
  *) echo "usage: demo.sh [de|en]" >&2; exit 2 ;;
esac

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
cp -r "$samples" "$demo"
rm -rf "$demo/en" "$demo/starter"
mkdir -p "$demo/$packets" "$demo/temp"
touch -d '2024-12-16 06:00' "$demo/$nodelist/NODELIST.350"
touch -d '2024-12-23 06:00' "$demo/$nodelist/NODELIST.357"
cd "$demo"

heading() { printf '\n\033[1m=== %s\033[0m\n' "$*"; }
# In the C locale the programs write code page 437 and clear the screen
# first; here their output is shown as UTF-8 and the screen is kept.
console() { sed 's/\x1b\[2J//g' | iconv -f CP437 -t UTF-8; }
run() { LC_ALL=C "$@"; }

# Texts of the English system are UTF-8, which iconv from code page 437
# would garble; varnek reads both.
text_file() {
  if iconv -f UTF-8 -t UTF-8 <"$1" >/dev/null 2>&1; then tr -d '\r' <"$1"
  else tr -d '\r' <"$1" | iconv -f CP437 -t UTF-8; fi
}

heading "Demo system in $demo"
echo "File areas with FILES.BBS lists, tolvik.cfg, varnek.cfg, templates"
echo "under $templates/, a session file $session as binkd writes it, and the"
echo "caller's request list $requests:"
text_file "$requests" | sed 's/^/    /'

heading "tolvik -H (builds the hard-disk index)"
run "$build/tolvik" -H | console

heading "tolvik -L (writes the file lists that FILES and NEWFILES send)"
run "$build/tolvik" -L | console

heading "varnek $session 1 (answers the call on task 1)"
set +e
run "$build/varnek" "$session" 1 | console
status=${PIPESTATUS[0]}
set -e
echo "exit code $status"

heading "Response list $response (= sent and deleted, + sent and kept)"
text_file "$response"

heading "Activity log VARNEK1.LOG"
text_file VARNEK1.LOG

heading "The packets of the call, shown by pktview"
made=$(tr -d '\r' <"$response" | sed -n 's/^=\(.*\.pkt\)$/\1/p')
# shellcheck disable=SC2086
"$build/tools/pktview" $made

heading "A second call asks for long names ($long_session, $long_requests)"
text_file "$long_requests" | sed 's/^/    /'
echo "$long_area holds names like infozip-3.0.tar.gz; NL2024.ZIP lies in a"
echo "directory deeper than 99 characters. The long-name index hd.lng makes both"
echo "requestable."
run "$build/varnek" "$long_session" 1 | console

heading "Response list $long_response"
text_file "$long_response"

heading "The report of the second call"
reply=$(tr -d '\r' <"$long_response" | sed -n '1s/^=\(.*\.pkt\)$/\1/p')
"$build/tools/pktview" "$reply" | sed -n '/\xe2\x96\xa0/,$p'
