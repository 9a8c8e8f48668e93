#!/bin/bash
# SPDX-License-Identifier: MIT
# Recordings of the soundtrack, for a person to listen to, and what sox can
# tell of them. Each campaign's track is recorded as the game plays it
# (in a private Xvfb, SDL's disk audio driver writing the mix): the campaign
# started with -i and left to play unattended, so only the layer that
# always plays is heard, with the misses; TRACK_layers.wav is the same track
# from the synthesiser alone (bench/music_cost render) with every layer on.
# play.wav is the first level watched from its par run (volley -p): locks,
# volleys and the layers coming and going. The menus' track is recorded in
# the menu; the won and lost stings are the synthesiser's own output.
#
#   scripts/record_music.sh          writes music-recordings/NAME.wav and .png
#
# OUT=DIR where to write (default music-recordings/); SECONDS_EACH=N how long
# each recording runs (default 16). Each WAV is checked: not silent (RMS
# above -40 dBFS), not clipped (no sample at full scale, peak below 0 dBFS),
# and not noise (the energy above 6 kHz at least 12 dB below the whole).
# TRACK.png is its spectrogram. Fails when a check fails.
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=${OUT:-music-recordings}
SECONDS_EACH=${SECONDS_EACH:-16}
BUILD=${BUILD:-build-perf}
for tool in sox xvfb-run python3; do
    command -v $tool >/dev/null || { echo "record_music: $tool is needed" >&2; exit 1; }
done
[ -f "$BUILD/CMakeCache.txt" ] ||
    cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOLLEY_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target volley music_cost >/dev/null
mkdir -p "$OUT"
# Settings of these runs only: music and effects at their defaults.
export VOLLEY_DATA_HOME
VOLLEY_DATA_HOME=$(mktemp -d)
trap 'rm -rf "$VOLLEY_DATA_HOME"' EXIT

# The disk driver writes what SDL opened: the mixer's mono may come out as
# stereo with both sides alike. Writes a mono WAV either way.
to_wav() {
    python3 - "$1" "$2" <<'EOF'
import array, sys, wave
s = array.array('h', open(sys.argv[1], 'rb').read())
if len(s) % 2 == 0 and any(s) and s[0::2] == s[1::2]:
    s = s[0::2]
with wave.open(sys.argv[2], 'wb') as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(44100)
    w.writeframes(s.tobytes())
EOF
}

record_game() {
    local name=$1
    shift
    rm -f "$OUT/$name.raw"
    xvfb-run -a env SDL_AUDIODRIVER=disk "SDL_DISKAUDIOFILE=$OUT/$name.raw" \
        timeout "$SECONDS_EACH" "$BUILD/volley" "$@" >/dev/null 2>&1 || true
    to_wav "$OUT/$name.raw" "$OUT/$name.wav"
    rm -f "$OUT/$name.raw"
}

render() {
    "$BUILD/bench/music_cost" render "data/music/$1.song" 44100 $((60 * $3)) >"$OUT/$2.raw"
    to_wav "$OUT/$2.raw" "$OUT/$2.wav"
    rm -f "$OUT/$2.raw"
}
while read -r campaign track; do
    case $campaign in '#'* | '') continue ;; esac
    record_game "$track" -i data/ "$campaign"
    echo "$campaign played unattended" >"$OUT/$track.txt"
    render "$track" "${track}_layers" "$SECONDS_EACH"
    echo "$track from the synthesiser, every layer on" >"$OUT/${track}_layers.txt"
done <data/music/campaigns
level=$(grep -v '^[[:space:]]*\(#\|$\)' data/campaign_cadet | head -1)
record_game play -p "data/par/$level.replay"
echo "$level watched from its par run" >"$OUT/play.txt"
record_game menu -m data/
echo "the main menu at rest" >"$OUT/menu.txt"
for sting in won lost; do
    render "$sting" "$sting" 6
    echo "the synthesiser's output" >"$OUT/$sting.txt"
done

stat_of() { sox "$1" -n "${@:3}" stats 2>&1 | awk -v k="$2" 'index($0, k) == 1 { print $(NF) }'; }
failed=0
printf '%-16s %8s %8s %9s %10s %s\n' track seconds 'RMS dB' 'peak dB' 'HF-all dB' verdict
for wav in "$OUT"/*.wav; do
    name=$(basename "$wav" .wav)
    seconds=$(soxi -D "$wav")
    rms=$(stat_of "$wav" 'RMS lev dB')
    peak=$(stat_of "$wav" 'Pk lev dB')
    hf=$(stat_of "$wav" 'RMS lev dB' sinc 6000)
    full=$(python3 -c 'import array, sys, wave; w = wave.open(sys.argv[1]); s = array.array("h", w.readframes(w.getnframes())); print(sum(1 for v in s if v in (32767, -32768, -32767)))' "$wav")
    verdict=$(awk -v r="$rms" -v p="$peak" -v h="$hf" -v f="$full" 'BEGIN {
        if (r < -40) print "SILENT"; else if (f > 0 || p >= 0) print "CLIPPED"; else if (h - r > -12) print "NOISE";
        else print "ok" }')
    printf '%-16s %8.1f %8.1f %9.1f %10.1f %s\n' "$name" "$seconds" "$rms" "$peak" "$(awk -v h="$hf" -v r="$rms" 'BEGIN { print h - r }')" "$verdict"
    sox "$wav" -n remix 1 spectrogram -x 1000 -y 257 -z 90 -t "$name: $(cat "$OUT/$name.txt")" -o "$OUT/$name.png"
    [ "$verdict" = ok ] || failed=1
done | tee "$OUT/summary.txt"
grep -q -v ' ok$' <(tail -n +2 "$OUT/summary.txt") && failed=1
[ "$failed" = 0 ] || { echo "record_music: a recording failed its check" >&2; exit 1; }
echo "record_music: $(ls "$OUT"/*.wav | wc -l) recordings in $OUT/"
