# SPDX-License-Identifier: MIT
# Sound in the real game, played unattended on the dummy video driver: a
# campaign whose level is won plays the won phrase (recorded with SDL's disk
# audio driver); without an audio device, and with a missing and a broken
# sound file, the same campaign plays to its end with status 0, says so in
# one line per fault on standard error, and prints exactly what it prints
# with sound.
source "$(dirname "$0")/lib.sh" "$@"

make_data_dir
GAME_CWD=$DATA
STORY=("Level 0: ./level_gone" "Failed to open file: ./level_gone" "Level 1: ./level_easy" "Score 0 / 0")

# The game's own lines on standard error: the disk driver's two warnings
# ("CRITICAL: ...") and the sanitizers' leak summary are not the game's.
own_errors() { grep -v -e '^CRITICAL: ' "$GAME_ERR"; }

# Sound in the recorded stream (16-bit stereo at 44100 Hz: SDL plays the game's
# mono mix on both sides): the length in seconds of the stretch from the first sample
# above a quiet level to the last, or 0 for silence.
sound_seconds() {
    python3 - "$1" <<'EOF'
import array, sys
s = array.array('h', open(sys.argv[1], 'rb').read())[0::2]
loud = [i for i, v in enumerate(s) if abs(v) > 64]
print('%.3f' % ((loud[-1] - loud[0]) / 44100 if loud else 0))
EOF
}

wav_seconds() {
    python3 -c 'import sys, wave; w = wave.open(sys.argv[1]); print("%.3f" % (w.getnframes() / w.getframerate()))' "$1"
}

# All sounds there, recorded: the won phrase, nothing else, and nothing said.
GAME_ENV=(SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk "SDL_DISKAUDIOFILE=$ART/won.raw")
start_game -i ./ campaign_alpha
expect_exit 0 30
expect_story "${STORY[@]}"
check "nothing on standard error but the disk driver's warnings" [ -z "$(own_errors)" ]
heard=$(sound_seconds "$ART/won.raw")
want=$(wav_seconds "$DATA/sounds/won.wav")
check "the won phrase was played ($heard s of sound, the file has $want s)" \
    awk -v h="$heard" -v w="$want" 'BEGIN { exit !(h > w * 0.8 && h < w * 1.2) }'

# No audio device.
GAME_ENV=(SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=nosuchdriver)
start_game -i ./ campaign_alpha
expect_exit 0 30
expect_story "${STORY[@]}"
check "one line on standard error: $(head -1 "$GAME_ERR")" \
    eval '[ "$(own_errors | wc -l)" -eq 1 ] && own_errors | grep -q "^Sound off: "'

# The won phrase missing, the lock tone broken: one line each, and silence
# where the phrase was.
rm "$DATA/sounds/won.wav"
printf 'RIFF....WAVEnot a sound' >"$DATA/sounds/lock.wav"
GAME_ENV=(SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk "SDL_DISKAUDIOFILE=$ART/silent.raw")
start_game -i ./ campaign_alpha
expect_exit 0 30
expect_story "${STORY[@]}"
check "one line for each bad sound file" eval '[ "$(own_errors | wc -l)" -eq 2 ] &&
    own_errors | grep -qx "Failed to open sound file: ./sounds/won.wav" &&
    own_errors | grep -q "^Failed to read sound file ./sounds/lock.wav: "'
check "nothing was heard" [ "$(sound_seconds "$ART/silent.raw")" = "0.000" ]
finish
