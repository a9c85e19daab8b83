#!/usr/bin/env bash
# Makes a folder of short tagged MP3 files, as a music collection has them, for timing the tag
# reader:  make-tag-corpus.sh OUT_DIR COUNT [JOBS]
# The same arguments give the same files (the choices follow the file's number, the tones and
# covers are generated, not random). The mix, by the file's number:
#   25% only an ID3v1 trailer (no ID3v2 tag);
#   15% ID3v2.4 tags (UTF-8 texts), half of them with an ID3v1 trailer too;
#   60% ID3v2.3 tags (ISO-8859-1 or UTF-16 texts), some padded, some with an ID3v1 trailer;
#   a fifth of the tagged files carry a front cover (APIC, JPEG of 12-45 KB);
#   30% VBR (lame -V0..-V7, Xing header), the rest CBR at 128, 192 or 320 kbit/s with an Info
#   header, and a few CBR files without one (the length then comes from the file size).
# Needs lame and ffmpeg (tones, covers and the ID3v2.4 tags).
set -euo pipefail

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    echo "usage: $0 OUT_DIR COUNT [JOBS]" >&2
    exit 2
fi
out=$1
count=$2
jobs=${3:-4}
for tool in lame ffmpeg; do
    command -v "$tool" >/dev/null || { echo "$0: $tool is needed" >&2; exit 1; }
done
export LC_ALL=C.UTF-8

mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Source tones: a chord, a sweep or noise, 2-6.5 s, stereo and mono, 44.1 and 48 kHz.
sources=12
for s in $(seq 0 $((sources - 1))); do
    dur=$(awk -v s="$s" 'BEGIN { printf "%.1f", 2 + (s * 7 % 10) * 0.5 }')
    rate=$(((s % 4 == 3) ? 48000 : 44100))
    ch=$(((s % 5 == 4) ? 1 : 2))
    case $((s % 3)) in
    0) graph="sine=f=$((220 + s * 40)):d=$dur:r=$rate,volume=0.5" ;;
    1) graph="aevalsrc=0.3*sin(2*PI*(200+300*t)*t)+0.2*sin(2*PI*$((330 + s * 10))*t):d=$dur:s=$rate" ;;
    *) graph="anoisesrc=d=$dur:c=pink:a=0.2:seed=$((s + 1)):r=$rate" ;;
    esac
    ffmpeg -v error -y -f lavfi -i "$graph" -ac "$ch" -c:a pcm_s16le "$work/src$s.wav"
done

# Front covers of about 12, 24, 31 and 40 KB.
covers=(testsrc2=size=300x300 testsrc2=size=500x500 mandelbrot=size=300x300 testsrc2=size=700x700)
for c in "${!covers[@]}"; do
    ffmpeg -v error -y -f lavfi -i "${covers[$c]}" -frames:v 1 -q:v 3 "$work/cover$c.jpg"
done

# Encodes file number $1 into $out.
make_one() {
    local i=$1 out=$2 work=$3 sources=$4
    local artists=("Ana Müller" "The Quiet Harbour" "Zoë Kraft" "Søren Ålund Trio" "Nightjar"
        "Marta Oliveira" "Kestrel & Finch" "Jörg Weiß" "Les Copains d'Été" "Orchid Sound System"
        "Ivy Lane" "Björn Sæther" "Echo Park Radio" "Camille Dubois" "Hollow Pines")
    local albums=("Harbour Lights" "Northern Roads" "Café Stories" "Blue Hour" "Small Rooms"
        "Ålesund Sessions" "Winter Tapes" "Live at the Mill")
    local titles=("Morning" "Paper Boats" "Straße im Regen" "Slow River" "Neon Dust" "Für Elise Again"
        "Glass Garden" "Señorita Luna" "Falling Upwards" "Copper Wire" "Après Minuit"
        "The Long Way Home")
    local genres=("Rock" "Pop" "Jazz" "Classical" "Electronic" "Folk" "Blues" "Ambient" "Hip-Hop" "Country")
    local unicode=("東京の夜" "Город" "Ελλάδα" "서울")

    local kind=$(((i * 37) % 100)) enc=$(((i * 71) % 100)) cov=$(((i * 53) % 100))
    local artist=${artists[$((i % ${#artists[@]}))]}
    local album=${albums[$(((i / 7) % ${#albums[@]}))]}
    local title="${titles[$((i % ${#titles[@]}))]} $((i / ${#titles[@]} + 1))"
    local genre=${genres[$(((i / 3) % ${#genres[@]}))]}
    local track="$((i % 12 + 1))/12"
    local year=$((1970 + i % 50))
    local comment="Take $((i % 9 + 1)), mixed $((i % 28 + 1)).$((i % 12 + 1))."
    local src="$work/src$((i % sources)).wav"
    local cover="$work/cover$((i % 4)).jpg"
    local name
    name=$(printf '%05d' "$i")

    local mode=()
    if [ "$enc" -lt 30 ]; then
        mode=(-V $((i % 8)))
    elif [ "$enc" -lt 55 ]; then
        mode=(-b 128)
    elif [ "$enc" -lt 75 ]; then
        mode=(-b 192)
    elif [ "$enc" -lt 94 ]; then
        mode=(-b 320)
    else
        mode=(-b 128 -t) # no Info header
    fi

    local dest="$out/$name.mp3"
    if [ "$kind" -lt 25 ]; then
        # ID3v1 only: texts that fit its 30 ISO-8859-1 characters.
        lame --quiet "${mode[@]}" --id3v1-only --ta "${artist:0:30}" --tt "${title:0:30}" \
            --tl "${album:0:30}" --ty "$year" --tn "$((i % 12 + 1))" --tg "$genre" \
            --tc "${comment:0:28}" "$src" "$dest.part"
    elif [ "$kind" -lt 40 ]; then
        # ID3v2.4 from the muxer, which writes UTF-8 texts and its own Xing/Info frame.
        [ $((i % 19)) -eq 0 ] && title="${unicode[$((i % ${#unicode[@]}))]} $i"
        lame --quiet "${mode[@]}" "$src" "$work/$name.raw.mp3"
        local pic=()
        [ "$cov" -lt 20 ] && pic=(-i "$cover" -map 1:v -c:v copy -disposition:v attached_pic
            -metadata:s:v "title=Front" -metadata:s:v "comment=Cover (front)")
        ffmpeg -v error -y -i "$work/$name.raw.mp3" "${pic[@]}" -map 0:a -c:a copy \
            -id3v2_version 4 -write_id3v1 $((i % 2)) -metadata "artist=$artist" \
            -metadata "title=$title" -metadata "album=$album" -metadata "track=$track" \
            -metadata "genre=$genre" -metadata "date=$year" -metadata "comment=$comment" \
            -f mp3 "$dest.part"
        rm -f "$work/$name.raw.mp3"
    else
        # ID3v2.3 from the encoder: ISO-8859-1 texts, UTF-16 for some (and for other scripts).
        local tag=(--id3v2-only)
        [ $((i % 3)) -eq 0 ] && tag=(--add-id3v2)
        [ $((i % 5)) -eq 0 ] && tag+=(--pad-id3v2-size $((256 * (i % 4 + 1))))
        if [ $((i % 4)) -eq 1 ] || [ $((i % 23)) -eq 0 ]; then
            tag+=(--id3v2-utf16)
            [ $((i % 23)) -eq 0 ] && title="${unicode[$((i % ${#unicode[@]}))]} $i"
        fi
        [ "$cov" -lt 20 ] && tag+=(--ti "$cover")
        lame --quiet "${mode[@]}" "${tag[@]}" --ta "$artist" --tt "$title" --tl "$album" \
            --ty "$year" --tn "$track" --tg "$genre" --tc "$comment" "$src" "$dest.part"
    fi
    mv "$dest.part" "$dest"
}
export -f make_one

seq 0 $((count - 1)) | xargs -P "$jobs" -I{} bash -c 'make_one "$@"' _ {} "$out" "$work" "$sources"
echo "$count files in $out"
