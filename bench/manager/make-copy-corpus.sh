#!/usr/bin/env bash
# Makes a folder of full-length MP3s below the re-encoding limit, as a music collection has
# them, for timing the copy of an update against cp:  make-copy-corpus.sh OUT_DIR [COUNT] [JOBS]
# COUNT tracks (60 by default: about 286 MB) of 4:40 to 5:16 at 128 kbit/s CBR, each with an
# ID3v2.3 tag (artist, title, album, track number) and a tenth with a front cover; the sound
# is a tone with noise, different for each track. The same arguments give the same files.
# Needs ffmpeg with libmp3lame.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 3 ]; then
    echo "usage: $0 OUT_DIR [COUNT] [JOBS]" >&2
    exit 2
fi
out=$1
count=${2:-60}
jobs=${3:-4}
command -v ffmpeg >/dev/null || { echo "$0: ffmpeg is needed" >&2; exit 1; }
export LC_ALL=C.UTF-8

mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ffmpeg -v error -y -f lavfi -i testsrc2=size=500x500 -frames:v 1 -q:v 3 "$work/cover.jpg"

one() {
    local i=$1 out=$2 cover=$3
    local dur=$((280 + (i * 7) % 37))
    local name
    name=$(printf '%s/%02d Artist %d - Song %d.mp3' "$out" "$i" $((i % 7)) "$i")
    [ -s "$name" ] && return 0
    local graph="aevalsrc=0.25*sin(2*PI*$((180 + i * 11))*t)+0.1*sin(2*PI*$((440 + i * 3))*t):d=$dur:s=44100,aformat=channel_layouts=stereo[a];anoisesrc=d=$dur:c=pink:a=0.08:seed=$((i + 1)):r=44100,aformat=channel_layouts=stereo[b];[a][b]amix=inputs=2:normalize=0"
    local meta=(-metadata "artist=Artist $((i % 7))" -metadata "title=Song $i"
        -metadata "album=Album $((i % 5))" -metadata "track=$((i % 12 + 1))")
    if [ $((i % 10)) -eq 3 ]; then
        ffmpeg -v error -y -filter_complex "$graph[o]" -i "$cover" -map '[o]' -map 0:v \
            -c:a libmp3lame -b:a 128k -compression_level 9 -c:v copy -id3v2_version 3 \
            "${meta[@]}" -metadata:s:v comment="Cover (front)" "$name.part.mp3"
    else
        ffmpeg -v error -y -filter_complex "$graph" -c:a libmp3lame -b:a 128k \
            -compression_level 9 -id3v2_version 3 "${meta[@]}" "$name.part.mp3"
    fi
    mv "$name.part.mp3" "$name"
}
export -f one
seq 0 $((count - 1)) | xargs -P "$jobs" -I{} bash -c 'one "$@"' _ {} "$out" "$work/cover.jpg"
