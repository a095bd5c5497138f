#!/usr/bin/env bash
# Runner and save-tool checks, one case per CTest entry: app_test.sh CASE.
# OH_BIN and SAVE_BIN name the executables; the working directory is the repo root.
set -uo pipefail

: "${OH_BIN:?}" "${SAVE_BIN:?}"
TEST_CONTENT="$PWD/tests/app/content"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/oh-app-test-XXXXXX")
trap 'rm -rf "$WORK"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# run EXPECTED_CODE CMD...: runs CMD with stdout in $WORK/out and stderr in $WORK/err.
run() {
  local expected=$1; shift
  "$@" >"$WORK/out" 2>"$WORK/err"
  local code=$?
  if [ "$code" -ne "$expected" ]; then
    echo "--- stdout"; cat "$WORK/out"; echo "--- stderr"; cat "$WORK/err"
    fail "'$*' exited $code, expected $expected"
  fi
}
# The game with the test scenes, which play themselves. Every run of the game here is --strict: an
# error thrown by a component hook fails the run instead of being logged.
game() { OH_CONTENT_DIR="$TEST_CONTENT" "$OH_BIN" --strict "$@"; }
stage_in() { "$SAVE_BIN" show "$1" | sed -n 's/.*"currentStage":\([-0-9]*\).*/\1/p'; }
one_line_error() {
  [ "$(wc -l <"$WORK/err")" -eq 1 ] || { cat "$WORK/err"; fail "expected exactly one line on stderr"; }
  for word in "$@"; do grep -q -- "$word" "$WORK/err" || { cat "$WORK/err"; fail "stderr does not mention '$word'"; }; done
}

case "${1:-}" in
  boot-writes-nothing)
    # The real content boots and idles without touching the data directory, but for the analytics
    # queue of a development build (whose session starts at boot).
    env -u OH_CONTENT_DIR "$OH_BIN" --strict --headless --data-dir "$WORK/data" --frames 5 >"$WORK/out" 2>"$WORK/err" ||
      { cat "$WORK/err"; fail "exit code $?"; }
    [ -d "$WORK/data" ] || fail "the data directory was not created"
    [ -z "$(ls -A "$WORK/data" | grep -vx Analytics)" ] || fail "files left in the data directory: $(ls -AR "$WORK/data")"
    env -u OH_CONTENT_DIR "$OH_BIN" --strict --headless --release --data-dir "$WORK/rel" --frames 5 >"$WORK/out" 2>"$WORK/err" ||
      { cat "$WORK/err"; fail "exit code $?"; }
    [ -z "$(ls -A "$WORK/rel")" ] || fail "a release boot without analytics keys left files: $(ls -AR "$WORK/rel")"
    ;;
  analytics-opt-out)
    # A development run queues its session; --no-analytics deletes the queue and says so once.
    run 0 "$OH_BIN" --strict --headless --development --data-dir "$WORK/d" --frames 3
    [ -f "$WORK/d/Analytics/queue.db" ] || fail "a development run made no analytics queue"
    run 0 "$OH_BIN" --strict --headless --development --data-dir "$WORK/d" --frames 3 --no-analytics
    [ ! -e "$WORK/d/Analytics/queue.db" ] || fail "--no-analytics left the queue"
    [ "$(grep -c '^Analytics: turned off by --no-analytics; nothing is recorded or sent; the event queue was deleted$' "$WORK/out")" = 1 ] ||
      { cat "$WORK/out"; fail "no single opt-out line"; }
    # libcurl (and the two dozen libraries it brings) is opened by the sender, not linked: a run
    # that sends nothing never loads it, and it slows no other library's loading.
    libs=$(ldd "$OH_BIN")
    [[ $libs != *libcurl* ]] || fail "the game links libcurl"
    LD_DEBUG=files "$OH_BIN" --strict --headless --release --data-dir "$WORK/d" --frames 3 --no-analytics >/dev/null 2>"$WORK/ld"
    loaded=$(cat "$WORK/ld")
    [[ $loaded != *libcurl* ]] || fail "an opted-out run loaded libcurl"
    # A release run without keys says so once and writes nothing.
    run 0 env -u OH_ANALYTICS_GAME_KEY -u OH_ANALYTICS_SECRET_KEY "$OH_BIN" --strict --headless --release --data-dir "$WORK/r" --frames 3
    [ "$(grep -c '^Analytics: no game key' "$WORK/out")" = 1 ] || { cat "$WORK/out"; fail "no single no-keys line"; }
    [ -z "$(ls -A "$WORK/r")" ] || fail "a release run without keys wrote $(ls -AR "$WORK/r")"
    ;;
  win-then-lose)
    run 0 game --headless --release --data-dir "$WORK/d" --quit-after-level --bench
    [ "$(stage_in "$WORK/d/Persistent/data.bin")" = 1 ] || fail "stage after a win: $(stage_in "$WORK/d/Persistent/data.bin")"
    [ ! -e "$WORK/d/Persistent/data.json" ] || fail "a release run wrote the development file"
    frames=$(sed -n 's/^bench: \([0-9]*\) frames.*/\1/p' "$WORK/out")
    [ -n "$frames" ] && [ "$frames" -lt 200 ] || fail "--quit-after-level did not end the run early (frames: $frames)"
    # --frame-times writes a header and one line per frame.
    run 0 game --headless --release --data-dir "$WORK/t" --frames 7 --frame-times "$WORK/times.csv"
    [ "$(grep -c '^[0-9]*,[0-9.]*,[0-9.]*,[0-9.]*$' "$WORK/times.csv")" = 7 ] || fail "--frame-times wrote $(cat "$WORK/times.csv")"
    # Stage 1 is the losing level: the stage stays.
    run 0 game --headless --release --data-dir "$WORK/d" --quit-after-level
    [ "$(stage_in "$WORK/d/Persistent/data.bin")" = 1 ] || fail "a loss changed the stage"
    ;;
  threaded-driver)
    # The game asks for the driver's threaded dispatch unless the environment chose; either way the
    # frames are the same. The level is played by its script, so the picture has moved things in it.
    stage=$(grep -o 'scenes/levels/[A-Za-z0-9_]*\.json' content/scenes/Core.json | grep -n WhackASlacker | cut -d: -f1)
    for choice in default false; do
      envs=(env -u mesa_glthread -u OH_CONTENT_DIR)
      [ "$choice" = default ] || envs+=(mesa_glthread=$choice)
      run 0 "${envs[@]}" "$OH_BIN" --strict --headless --release --no-analytics --data-dir "$WORK/$choice" --frames 120 \
        --stage $((stage - 1)) --script tests/e2e/whack_win.script --screenshot "$WORK/$choice.png"
      # The game's own choice is not announced by the driver on the game's standard error.
      if [ "$choice" = default ] && grep -q "mesa_glthread" "$WORK/err"; then cat "$WORK/err"; fail "the driver's notice reached stderr"; fi
    done
    python3 bench/png_diff.py "$WORK/default.png" "$WORK/false.png" >"$WORK/diff" || { cat "$WORK/diff"; fail "the frames differ"; }
    ;;
  first-frames-only-draw)
    # The menu's scenes are readied between frames with what their Start chose (the shop teaser's
    # picture among it): no frame of the menu, the first included, uploads a texel.
    run 0 env -u OH_CONTENT_DIR "$OH_BIN" --strict --headless --release --no-analytics --data-dir "$WORK/d" \
      --frames 30 --bench --screenshot "$WORK/menu.png"
    line=$(grep '^bench texture bytes:' "$WORK/out") || { cat "$WORK/out"; fail "no texture bytes line"; }
    [[ $line =~ ^bench\ texture\ bytes:\ median\ 0,\ max\ 0\ per\ frame ]] || fail "a menu frame uploaded texels: $line"
    ;;
  development-build-file)
    run 0 game --headless --development --data-dir "$WORK/d" --quit-after-level
    [ "$(stage_in "$WORK/d/Persistent/data.json")" = 1 ] || fail "development save does not hold stage 1"
    [ ! -e "$WORK/d/Persistent/data.bin" ] || fail "a development run wrote the release file"
    ;;
  stage-flag)
    run 0 game --headless --release --data-dir "$WORK/d" --stage 4 --frames 5
    [ -z "$(ls -A "$WORK/d")" ] || fail "--stage alone wrote a file"
    run 0 game --headless --release --data-dir "$WORK/d" --stage 3 --quit-after-level  # stage 3: the losing level
    [ -z "$(ls -A "$WORK/d")" ] || fail "a loss after --stage wrote a file"
    run 0 game --headless --release --data-dir "$WORK/d" --stage 4 --quit-after-level  # stage 4: the winning level
    [ "$(stage_in "$WORK/d/Persistent/data.bin")" = 5 ] || fail "win from --stage 4 saved $(stage_in "$WORK/d/Persistent/data.bin")"
    ;;
  damaged-save-recovers)
    mkdir -p "$WORK/d/Persistent"
    printf 'not a stream' >"$WORK/d/Persistent/data.bin"
    run 0 game --headless --release --data-dir "$WORK/d" --quit-after-level
    aside=$(ls "$WORK/d/Persistent" | grep '^data\.bin\.corrupt-') || fail "the damaged file was not kept"
    [ "$(cat "$WORK/d/Persistent/$aside")" = "not a stream" ] || fail "the damaged file's content changed"
    grep -q "$aside" "$WORK/out" || fail "no log line names the moved file"
    [ "$(stage_in "$WORK/d/Persistent/data.bin")" = 1 ] || fail "the game did not go on from a fresh record"
    ;;
  failing-disk)
    # A win on a disk that refuses every write in the save folder: the run goes on to its end, says
    # why once, and keeps nothing half written. Under ASan the preloaded shim cannot come first.
    : "${SHIM:?}"
    # The whole listing is read before the test: under pipefail, `grep -q` quitting early makes the
    # writer die of SIGPIPE and turns a match into a failed pipeline.
    if [[ $(ldd "$OH_BIN") == *libasan* ]]; then echo "ok: skipped under ASan"; exit 0; fi
    for fault in "ENOSPC:disk full" "EROFS:read-only storage"; do
      rm -rf "$WORK/d"; mkdir -p "$WORK/d"  # the data folder itself exists, as on a phone
      OH_SHIM_DIR="$WORK/d" OH_SHIM_FAIL="${fault%%:*}" LD_PRELOAD="$SHIM" \
        run 0 game --headless --release --data-dir "$WORK/d" --quit-after-level
      [ "$(grep -c "Progress could not be saved: ${fault#*:}" "$WORK/out")" = 1 ] ||
        { cat "$WORK/out"; fail "${fault%%:*}: expected one log line with the reason"; }
      [ -z "$(ls -A "$WORK/d/Persistent" 2>/dev/null)" ] || fail "${fault%%:*}: files left: $(ls -A "$WORK/d/Persistent")"
      # The disk is back: the next win saves.
      run 0 game --headless --release --data-dir "$WORK/d" --quit-after-level
      [ "$(stage_in "$WORK/d/Persistent/data.bin")" = 1 ] || fail "${fault%%:*}: no save once the disk works"
    done
    ;;
  content-error)
    run 1 game --headless --data-dir "$WORK/d" --scene BrokenField --frames 3
    one_line_error "BrokenField.json" "afterFrames" "expected an integer"
    run 1 game --headless --data-dir "$WORK/d" --scene NoSuchScene --frames 3
    one_line_error "NoSuchScene"
    # The first scenes are read ahead while the window opens: a broken one (here the main menu,
    # which the core scene loads as it wakes) still ends the run with its one clear error.
    cp -r "$TEST_CONTENT" "$WORK/content"
    printf '{"objects": [{"name": "Menu",}]}\n' >"$WORK/content/scenes/MainMenu.json"
    run 1 env OH_CONTENT_DIR="$WORK/content" "$OH_BIN" --strict --headless --data-dir "$WORK/d" --frames 3
    one_line_error "scenes/MainMenu.json" "malformed JSON"
    ;;
  hook-errors)
    # A scene whose components throw from their hooks (Fade without its Image in Awake, AutoPlay
    # finding no LevelSystem in Update): the game logs each once, with the object's path and the
    # component's type, and plays on; --strict ends at the first with exit code 1 and its message.
    run 0 env OH_CONTENT_DIR="$TEST_CONTENT" "$OH_BIN" --headless --data-dir "$WORK/d" --scene BrokenHooks --frames 20
    [ "$(grep -c '^error in ' "$WORK/out")" = 2 ] || { cat "$WORK/out"; fail "expected two error lines"; }
    grep -q '^error in Awake of Screen/Overlay (Fade): .*needs an Image' "$WORK/out" ||
      { cat "$WORK/out"; fail "no line for the Fade's Awake"; }
    grep -q '^error in Update of Screen/Player (AutoPlay): LevelSystem could not be found in scene.$' "$WORK/out" ||
      { cat "$WORK/out"; fail "no line for the AutoPlay's Update"; }
    [ ! -s "$WORK/err" ] || fail "stderr: $(cat "$WORK/err")"
    run 1 game --headless --data-dir "$WORK/d" --scene BrokenHooks --frames 20
    one_line_error "error in Awake of Screen/Overlay (Fade)" "needs an Image"
    ! grep -q '^error in Update' "$WORK/out" || fail "a --strict run went on after the first error"
    ;;
  bad-flags)
    # Each bad command line: exit 2 and one line naming the flag at fault.
    while IFS='|' read -r args word; do
      # shellcheck disable=SC2086
      run 2 "$OH_BIN" $args
      one_line_error "$word" "--help"
    done <<'CASES'
--bogus|--bogus
--frames|--frames
--frames 0|--frames
--frames ten|ten
--frames 3 --frames 4|--frames
--stage -1|--stage
--dt 0|--dt
--size 10|--size
--safe-area 0,141,720|--safe-area
--safe-area 0,141,720,0|--safe-area
--safe-area 0,141,720,1280|--safe-area
--safe-area a,b,c,d|--safe-area
--headless=yes|headless
--headless --headless|--headless
--release --development|--release
stray|stray
CASES
    # --help lists every flag the runner takes; --version names the program.
    run 0 "$OH_BIN" --help
    for flag in --data-dir --development --release --headless --frames --dt --stage --quit-after-level \
                --scene --size --safe-area --script --screenshot --bench --frame-times --strict --help --version; do
      grep -q -- "$flag" "$WORK/out" || fail "--help does not list $flag"
    done
    run 0 "$OH_BIN" --version
    grep -q "^office-hours [0-9]" "$WORK/out" || fail "--version printed $(cat "$WORK/out")"
    run 0 "$SAVE_BIN" --help
    for cmd in show to-json to-bin; do grep -q -- "$cmd" "$WORK/out" || fail "save tool --help lacks $cmd"; done
    ;;
  script-error)
    run 3 game --headless --data-dir "$WORK/d" --frames 1 --script "$WORK/no-such-script.txt"
    [ -s "$WORK/err" ] || fail "no message for a bad script"
    ;;
  script-directory)
    # A directory is no script: the run must not quietly play nothing.
    mkdir -p "$WORK/scripts"
    run 3 game --headless --data-dir "$WORK/d" --frames 1 --script "$WORK/scripts"
    one_line_error "scripts" "directory"
    ;;
  save-tool-kept-files)
    # The files the game keeps beside its save are readable with the tool like the save itself.
    printf '%s' '{"currentStage":7,"currencies":[5],"unlockedItems":[],"equippedItems":[],"cosmeticsOnboardingShown":false}' \
      >"$WORK/data.json"
    run 0 "$SAVE_BIN" to-bin "$WORK/data.json" "$WORK/data.bin"
    cp "$WORK/data.bin" "$WORK/data.bin.bak"
    cp "$WORK/data.bin" "$WORK/data.bin.corrupt-20261224-101500"
    cp "$WORK/data.json" "$WORK/data.json.corrupt-20261224-101500-2"
    cp "$WORK/data.json" "$WORK/data.json.bak"
    for f in data.bin.bak data.bin.corrupt-20261224-101500 data.json.corrupt-20261224-101500-2 data.json.bak; do
      run 0 "$SAVE_BIN" show "$WORK/$f"
      grep -q '"currentStage":7' "$WORK/out" || fail "show $f printed $(cat "$WORK/out")"
    done
    run 0 "$SAVE_BIN" to-json "$WORK/data.bin.bak" "$WORK/from-backup.json"
    [ "$(stage_in "$WORK/from-backup.json")" = 7 ] || fail "to-json of the backup"
    ;;
  save-tool-checks-text)
    # to-bin writes a record, not whatever text it was given: no byte-order mark, no null, no
    # whitespace inside the stream; members it does not know survive.
    printf '\xef\xbb\xbf{ "currentStage": 3,\n  "pet": "cat" }\n' >"$WORK/bom.json"
    run 0 "$SAVE_BIN" to-bin "$WORK/bom.json" "$WORK/bom.bin"
    run 0 "$SAVE_BIN" to-json "$WORK/bom.bin" "$WORK/bom-back.json"
    [ "$(cat "$WORK/bom-back.json")" = '{"currentStage":3,"pet":"cat"}' ] || fail "the stream holds $(cat "$WORK/bom-back.json")"
    printf 'null' >"$WORK/null.json"
    run 1 "$SAVE_BIN" to-bin "$WORK/null.json" "$WORK/null.bin"; one_line_error "null.json" "null"
    [ ! -e "$WORK/null.bin" ] || fail "null was converted"
    printf '[1]' >"$WORK/array.json"
    run 1 "$SAVE_BIN" to-bin "$WORK/array.json" "$WORK/array.bin"; one_line_error "array.json"
    ;;
  huge-size)
    # A size no screen has would take gigabytes for one screenshot: refused on the command line.
    run 2 game --headless --data-dir "$WORK/d" --frames 1 --size 16384x16384 --screenshot "$WORK/big.png"
    grep -q -- "--size" "$WORK/err" || fail "the error does not name --size: $(cat "$WORK/err")"
    [ ! -e "$WORK/big.png" ] || fail "a screenshot was written"
    run 0 game --headless --data-dir "$WORK/d" --frames 1 --size 3840x2160 --scene Showcase
    ;;
  save-tool-round-trip)
    printf '%s' '{"cosmeticsOnboardingShown":true,"currentStage":12,"currencies":[250,3],"unlockedItems":[true,false],"equippedItems":[1]}' \
      >"$WORK/in.json"
    run 0 "$SAVE_BIN" show "$WORK/in.json"; cp "$WORK/out" "$WORK/from-json"
    [ "$(cat "$WORK/from-json")" = '{"currentStage":12,"currencies":[250,3],"unlockedItems":[true,false],"equippedItems":[1],"cosmeticsOnboardingShown":true}' ] ||
      fail "show printed $(cat "$WORK/from-json")"
    run 0 "$SAVE_BIN" to-bin "$WORK/in.json" "$WORK/out.bin"
    run 0 "$SAVE_BIN" show "$WORK/out.bin"
    cmp -s "$WORK/out" "$WORK/from-json" || fail "the binary file shows $(cat "$WORK/out")"
    run 0 "$SAVE_BIN" to-json "$WORK/out.bin" "$WORK/back.json"
    run 0 "$SAVE_BIN" show "$WORK/back.json"
    cmp -s "$WORK/out" "$WORK/from-json" || fail "the JSON round trip shows $(cat "$WORK/out")"
    ;;
  save-tool-bad-files)
    printf '%s' '{"currentStage":1}' >"$WORK/good.json"
    run 0 "$SAVE_BIN" to-bin "$WORK/good.json" "$WORK/good.bin"
    head -c 20 "$WORK/good.bin" >"$WORK/truncated.bin"
    run 1 "$SAVE_BIN" show "$WORK/truncated.bin"; one_line_error "truncated.bin"
    printf '%s' '{"currentStage":1,' >"$WORK/syntax.json"
    run 1 "$SAVE_BIN" show "$WORK/syntax.json"; one_line_error "syntax.json"
    printf '%s' '{"currentStage":"1"}' >"$WORK/kind.json"
    run 1 "$SAVE_BIN" show "$WORK/kind.json"; one_line_error "kind.json" "currentStage"
    : >"$WORK/empty.bin"
    run 1 "$SAVE_BIN" show "$WORK/empty.bin"; one_line_error "empty.bin"
    run 1 "$SAVE_BIN" show "$WORK/missing.json"; one_line_error "missing.json"
    run 1 "$SAVE_BIN" to-bin "$WORK/syntax.json" "$WORK/never.bin"
    [ ! -e "$WORK/never.bin" ] || fail "a bad input still produced an output file"
    run 2 "$SAVE_BIN"
    run 2 "$SAVE_BIN" show "$WORK/good.txt"
    run 2 "$SAVE_BIN" to-json "$WORK/good.json" "$WORK/x.json"
    run 2 "$SAVE_BIN" frobnicate a b
    ;;
  installed-tree)
    # `cmake --install` lays out a tree that runs from any directory with no help from the build or
    # source trees: it draws the same main menu as the build tree's runner.
    : "${OH_BUILD_DIR:?}"
    cmake --install "$OH_BUILD_DIR" --prefix "$WORK/inst" >"$WORK/install.log" 2>&1 ||
      { cat "$WORK/install.log"; fail "cmake --install failed"; }
    for f in bin/office-hours bin/office-hours-save share/office-hours/content/scenes/Core.json \
             share/applications/office-hours.desktop share/icons/hicolor/256x256/apps/office-hours.png; do
      [ -e "$WORK/inst/$f" ] || fail "the installed tree has no $f"
    done
    if [[ $(readelf -d "$WORK/inst/bin/office-hours") == *"$OH_BUILD_DIR"* ]]; then
      fail "the installed runner still looks for libraries in the build tree"
    fi
    env -u OH_CONTENT_DIR "$OH_BIN" --strict --headless --data-dir "$WORK/d1" --frames 20 --screenshot "$WORK/built.png" ||
      fail "the build tree's runner failed"
    (cd / && env -u OH_CONTENT_DIR "$WORK/inst/bin/office-hours" --strict --headless --data-dir "$WORK/d2" --frames 20 \
       --screenshot "$WORK/installed.png") >"$WORK/out" 2>"$WORK/err" || { cat "$WORK/err"; fail "the installed runner failed"; }
    cmp -s "$WORK/built.png" "$WORK/installed.png" || fail "the installed game draws a different main menu"
    (cd / && "$WORK/inst/bin/office-hours-save" --version) >/dev/null || fail "the installed save tool does not run"
    ;;
  *)
    fail "unknown case '${1:-}'"
    ;;
esac
echo "ok: $1"
