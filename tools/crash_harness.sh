#!/usr/bin/env bash
# Crash harness for the save file: kills the game's save path (build/<preset>/tools/crash/save-crash-driver)
# with SIGKILL inside each file call of a save (every open, write, fsync, close, rename of the main file,
# its backup and its digest, before and after the call) and at random moments, then starts it again as
# a player would and checks what that start finds:
#   lost     the record is older than the last save that had finished (a save the player was told of)
#   wrong    the record is not exactly the one saved for its stage (a mix or a half-written file)
#   unsaved  the main file does not load to the record the start announced
#   leftover temporary files still there after that start
# Usage: tools/crash_harness.sh [KILLS] [PRESET]   (default 1000 kills, release)
# Prints one summary line "crash harness: K kills, L lost, W wrong, U unsaved, T leftover temp files"
# and exits non-zero when any of the four is not 0.
set -euo pipefail
cd "$(dirname "$0")/.."
kills=${1:-1000}
preset=${2:-release}
build="build/$preset"

if [ -z "${OH_HARNESS_NO_BUILD:-}" ]; then
  cmake --preset "$preset" --log-level=WARNING >/dev/null
  cmake --build --preset "$preset" --target save-crash-driver oh_save_shim >/dev/null
fi
driver="$PWD/$build/tools/crash/save-crash-driver"
shim="$PWD/$build/tools/crash/save_shim.so"

work=$(mktemp -d "${TMPDIR:-/tmp}/oh-crash-XXXXXX")
trap 'rm -rf "$work"' EXIT
data="$work/data"
journal="$work/journal"
: >"$journal"

done_kills=0 lost=0 wrong=0 unsaved=0 leftover=0

# After a kill: start again and compare with the journal.
check() {
  local what=$1
  local last_wrote in_flight line stage record main temps
  last_wrote=$({ grep '^wrote ' "$journal" || true; } | tail -1 | cut -d' ' -f2)
  last_wrote=${last_wrote:-0}
  in_flight=$(tail -1 "$journal" | sed -n 's/^writing //p')
  line=$("$driver" check "$data" 2>"$work/check.err") || line="stage -1 record 0 main 0 temps 0"
  read -r _ stage _ record _ main _ temps <<<"$line"
  local bad=""
  if [ "$stage" -lt "$last_wrote" ]; then lost=$((lost + 1)); bad="lost"; fi
  if [ "$stage" -ne "$last_wrote" ] && [ "$stage" != "${in_flight:-none}" ]; then
    [ -n "$bad" ] || { wrong=$((wrong + 1)); bad="neither old nor new"; }
  fi
  if [ "$record" != 1 ]; then wrong=$((wrong + 1)); bad="$bad wrong record"; fi
  if [ "$main" != 1 ]; then unsaved=$((unsaved + 1)); bad="$bad not written back"; fi
  if [ "$temps" != 0 ]; then leftover=$((leftover + temps)); bad="$bad $temps temp files"; fi
  if [ -n "$bad" ]; then
    echo "crash harness: after $what: $bad (loaded $stage, last saved $last_wrote, in flight ${in_flight:-none})" >&2
    sed 's/^/  /' "$work/check.err" >&2
    ls -la "$data/Persistent" >&2 || true
  fi
  # The check's start is the game's next start: what it loaded is now the last save.
  echo "wrote $stage" >>"$journal"
}

run_killed_at() {
  local call=$1 when=$2
  # In the background and waited for, so that the shell does not report the kill.
  OH_SHIM_DIR="$data" OH_SHIM_KILL_AT=$call OH_SHIM_KILL_WHEN=$when LD_PRELOAD="$shim" \
    "$driver" run "$data" "$journal" 200 >/dev/null 2>&1 &
  wait $! 2>/dev/null || true
  done_kills=$((done_kills + 1))
  check "a kill $when call $call"
}

# Inside each call: one save is about 24 watched calls (the backup, the file, the digest, each opened,
# written, flushed, closed and renamed, the directory flushed), and the start before it has its own
# (a recovery writes back). Every position of the first saves, before and after the call.
calls_per_round=72
for kind in 0 1; do
  export OH_DRIVER_DEVELOPMENT=$kind
  rm -rf "$data"; : >"$journal"
  for call in $(seq 1 $calls_per_round); do
    for when in before after; do
      [ "$done_kills" -lt "$kills" ] || break 3
      run_killed_at "$call" "$when"
    done
  done
done

# At random moments: the driver saves as fast as it can and is killed from outside.
unset OH_DRIVER_DEVELOPMENT
rm -rf "$data"; : >"$journal"
while [ "$done_kills" -lt "$kills" ]; do
  "$driver" run "$data" "$journal" 0 >/dev/null 2>&1 &
  pid=$!
  sleep "0.0$(printf '%02d' $((RANDOM % 40 + 1)))"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  done_kills=$((done_kills + 1))
  check "a kill at a random moment"
done

echo "crash harness: $done_kills kills, $lost lost, $wrong wrong, $unsaved unsaved, $leftover leftover temp files"
[ "$lost" -eq 0 ] && [ "$wrong" -eq 0 ] && [ "$unsaved" -eq 0 ] && [ "$leftover" -eq 0 ]
