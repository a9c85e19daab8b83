#!/bin/bash
# The real program's event-loop turns while Tracklist > "Add directory..." adds a folder of
# many small MP3s, given by keys on an X display (Xvfb will do), measured by the turn probe.
#
#   bench/turn-probe/add-directory-turns.sh <build folder> [files] [display]
#
# e.g. `bench/turn-probe/add-directory-turns.sh build/rel 100000 :86` after
# `cmake --build build/rel --target brisvane bv_turn_probe`. It makes the folder of files once
# (/tmp/bv-add-turns-<files>: copies of a tagged test MP3, the 10,000th on hard links, 500 to a
# subfolder), copies the program to a folder of its own (its settings and library are kept
# beside it), starts it with the probe, chooses the menu item and the folder with the keys,
# waits until the program has used no processor time for three seconds, and prints the probe's
# report: the turns from the first key on, the ten longest by the GUI thread's processor time.
set -e
build=$(cd "$1" && pwd)
files=${2:-100000}
export DISPLAY=${3:-$DISPLAY}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
music=/tmp/bv-add-turns-$files
if [ ! -d "$music" ]; then
    python3 - "$source_dir/tests/data/tags/v23_latin1_cbr.mp3" "$music" "$files" <<'PY'
import os, shutil, sys
fixture, folder, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
for i in range(n):
    sub = os.path.join(folder, "cd%d" % (i // 500))
    os.makedirs(sub, exist_ok=True)
    name = os.path.join(sub, "Artist %d - Song.mp3" % i)
    if i < 10000:
        shutil.copyfile(fixture, name)
    else:
        os.link(os.path.join(folder, "cd0", "Artist %d - Song.mp3" % (i % 500)), name)
PY
fi
program=$(mktemp -d /tmp/bv-add-turns-program-XXXXXX)
cp "$build/bin/brisvane" "$build/bin/English.lng" "$program/"
report=$program/turns.txt
BV_TURN_PROBE=$report LD_PRELOAD=$build/bench/turn-probe/libbv_turn_probe.so \
    "$program/brisvane" > "$program/output.txt" 2>&1 &
pid=$!
window=
for _ in $(seq 150); do
    window=$(xdotool search --name '^Brisvane$' 2>/dev/null | head -1) || true
    [ -n "$window" ] && break
    sleep 0.2
done
if [ -z "$window" ]; then
    echo "the program's window did not appear" >&2
    kill $pid
    exit 1
fi
sleep 2
xdotool windowactivate --sync "$window" 2>/dev/null || true
sleep 0.5
# The turns from here on.
kill -USR1 $pid
xdotool key --delay 150 alt+t Down Return
sleep 1.5
xdotool type --delay 20 "$music"
xdotool key Return
idle=0
last=-1
while [ $idle -lt 6 ]; do
    sleep 0.5
    now=$(awk '{print $14 + $15}' /proc/$pid/stat)
    if [ "$now" = "$last" ]; then idle=$((idle + 1)); else idle=0; fi
    last=$now
done
kill -USR2 $pid
sleep 1
kill $pid
wait $pid 2>/dev/null || true
cat "$report"
rm -rf "$program"
