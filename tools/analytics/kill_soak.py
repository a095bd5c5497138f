#!/usr/bin/env python3
"""Kill soak of the analytics client: the real game, headless and scripted, killed with SIGKILL at
random moments, run after run on one data directory, against the loopback collector on 127.0.0.1.
Afterwards one clean start sends what is left. Every event the game recorded (its development-build
trace, written after each queue commit) must have reached the collector; events that arrived more
than once are counted as duplicates (a batch in flight at the kill).

    tools/analytics/kill_soak.py [--runs 200] [--build build/release] [--stall 0.02] [--seed 1]

Exit code 0 when no event was lost, 1 otherwise. Bounded: every run stops within --max-run seconds.
"""
import argparse
import collections
import json
import os
import random
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def level_stage():
    """Index of the whack-a-slacker level in the core scene's level list (the stage that plays it)."""
    text = open(os.path.join(ROOT, "content/scenes/Core.json")).read()
    lines = [l for l in text.splitlines() if not l.strip().startswith("//")]
    core = json.loads("\n".join(lines))
    for obj in core["objects"]:
        for comp in obj.get("components", []):
            if comp.get("type") == "LevelSystem":
                for i, level in enumerate(comp["levels"]):
                    if "WhackASlacker" in level["scenePath"]:
                        return i
    raise SystemExit("no WhackASlacker level in content/scenes/Core.json")


def key(event):
    return (event.get("session_id"), event.get("category"), event.get("event_id"), event.get("attempt_num"))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=200)
    ap.add_argument("--build", default=os.path.join(ROOT, "build/release"))
    ap.add_argument("--stall", type=float, default=0.02, help="collector answer delay, widens the in-flight window")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--max-run", type=float, default=30)
    args = ap.parse_args()
    rnd = random.Random(args.seed)
    game = os.path.join(args.build, "app/office-hours")
    collector_bin = os.path.join(args.build, "tools/test_collector/office-hours-test-collector")
    work = tempfile.mkdtemp(prefix="oh-kill-soak-")
    data, trace, arrived = (os.path.join(work, n) for n in ("data", "trace.jsonl", "arrived.jsonl"))
    port_file = os.path.join(work, "port")
    collector = subprocess.Popen([collector_bin, "--port", "0", "--port-file", port_file, "--events", arrived,
                                  "--mode", "stall", "--stall", str(args.stall), "--max-seconds", "3600"],
                                 stdout=subprocess.DEVNULL)
    for _ in range(200):
        if os.path.exists(port_file) and open(port_file).read().strip():
            break
        time.sleep(0.05)
    port = open(port_file).read().strip()
    env = dict(os.environ, OH_ANALYTICS_GAME_KEY="testgamekey", OH_ANALYTICS_SECRET_KEY="test-secret",
               OH_ANALYTICS_URL="http://127.0.0.1:" + port, OH_ANALYTICS_TRACE=trace, SDL_AUDIODRIVER="dummy")
    stage = level_stage()
    scripts = [os.path.join(ROOT, "tests/e2e", s) for s in ("whack_win.script", "whack_idle.script")]

    def run(extra, kill_after=None):
        p = subprocess.Popen([game, "--strict", "--headless", "--development", "--data-dir", data, "--stage", str(stage)] + extra,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env, cwd=ROOT)
        try:
            p.wait(timeout=kill_after if kill_after is not None else args.max_run)
            return False
        except subprocess.TimeoutExpired:
            p.send_signal(signal.SIGKILL)
            p.wait()
            return True

    # How long a run takes when nothing stops it, to spread the kills over all of it.
    started = time.time()
    run(["--script", scripts[0], "--quit-after-level"])
    length = time.time() - started
    def arrived_lines():
        return sum(1 for _ in open(arrived)) if os.path.exists(arrived) else 0

    kills = 0
    windows = []  # (first arrived line of the run, killed)
    for i in range(args.runs):
        windows.append((arrived_lines(), False))
        killed = run(["--script", scripts[i % 2], "--quit-after-level"], kill_after=rnd.uniform(0, length * 1.1))
        windows[-1] = (windows[-1][0], killed)
        kills += killed
    windows.append((arrived_lines(), False))
    run(["--frames", "30"])  # the clean start that sends what the killed runs left
    time.sleep(0.5)
    collector.send_signal(signal.SIGTERM)
    collector.wait(timeout=10)

    recorded = [json.loads(l) for l in open(trace)]
    lines = [json.loads(l) for l in open(arrived)] if os.path.exists(arrived) else []
    got = [l["event"] for l in lines]
    want, have = collections.Counter(map(key, recorded)), collections.Counter(map(key, got))
    lost = sum((want - have).values())
    duplicates = sum(max(0, have[k] - want[k]) for k in have if k in want)
    untraced = sum(v for k, v in have.items() if k not in want)
    # Which request first brought each event that came again, and in which run's time that was:
    # a kill may cost at most the one batch that was in flight, so at most one such request per
    # killed run, and none in a run that ended cleanly.
    seen, first_request = collections.Counter(), {}
    for index, line in enumerate(lines):
        k = key(line["event"])
        seen[k] += 1
        if seen[k] == want.get(k, 0) + 1 and seen[k] > 1:
            first = next(i for i, l in enumerate(lines) if key(l["event"]) == k)
            first_request[k] = (first, lines[first]["request"])
    def window_of(line_index):
        w = 0
        while w + 1 < len(windows) and windows[w + 1][0] <= line_index:
            w += 1
        return w
    batches_per_window = collections.defaultdict(set)
    for first, request in first_request.values():
        batches_per_window[window_of(first)].add(request)
    # The batch in flight at a kill was taken during the killed run (or the window just after it).
    over = [w for w, b in batches_per_window.items() if len(b) > 1]
    unkilled = [w for w, b in batches_per_window.items() if b and not windows[w][1]
                and not (w > 0 and windows[w - 1][1])]
    sessions = {e["session_id"] for e in recorded}
    ended = {e["session_id"] for e in got if e["category"] == "session_end"}
    print("runs %d (killed %d, run length %.2f s), sessions %d, events recorded %d, arrived %d" %
          (args.runs + 2, kills, length, len(sessions), len(recorded), len(got)))
    print("lost %d, duplicates %d (%.2f%% of recorded), arrived without a trace line %d, sessions without session_end %d"
          % (lost, duplicates, 100.0 * duplicates / max(1, len(recorded)), untraced, len(sessions - ended)))
    print("batches sent twice %d; runs with more than one %d; with one but no kill near it %d" %
          (sum(len(b) for b in batches_per_window.values()), len(over), len(unkilled)))
    print("work folder: " + work)
    return 0 if lost == 0 and not (sessions - ended) and not over and not unkilled else 1


if __name__ == "__main__":
    sys.exit(main())
