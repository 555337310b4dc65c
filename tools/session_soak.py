#!/usr/bin/env python3
"""A long scripted session in a window: menus, the levels in turn, free rides, pauses with
advertisements, back to the menu, again and again. Prints the game's resident memory after each
scene change and, at the end, how far the session ended above its peak after the first ride.

    tools/session_soak.py [--minutes 30] [--display :80] [--game build/app/wheelie] [--fast]

Starts Xvfb on the display (1280x720) unless --no-xvfb. --fast runs without the frame cap: the
same frames, a shorter wall-clock session. Exit status 1 when the game failed or the session
ended more than 5 MB above that peak.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

FPS = 60
CYCLE = 75 * FPS  # frames of one round: menu, a level, a free ride
LEVELS = 4


def cycle_actions(start, k):
    """One round starting on the main menu at frame `start`."""
    at = lambda s: start + int(s * FPS)
    ride = [
        {"frame": at(8), "key": "W", "down": True},
        {"frame": at(20), "axis": "Horizontal", "value": 0.4},
        {"frame": at(23), "axis": "Horizontal", "value": 0},
        {"frame": at(25), "call": "GameManager.Pause"},
        {"frame": at(26), "click": "AdClose"},
        {"frame": at(27), "call": "GameManager.Resume"},
        {"frame": at(40), "key": "W", "down": False},
        {"frame": at(41), "call": "GameManager.Pause"},
        {"frame": at(42), "click": "AdClose"},
        {"frame": at(43), "call": "GameManager.Home"},
    ]
    free = [dict(a, frame=a["frame"] + 35 * FPS) for a in ride[:-1]]
    return (
        [{"frame": at(3), "click": "Btn_Levels"}, {"frame": at(6), "click": "Level_%d" % (k % LEVELS)}]
        + ride
        + [{"frame": at(46), "click": "Btn_FreeRide"}]
        + free
        + [{"frame": at(74), "call": "GameManager.Home"}]
    )


def session(minutes):
    frames = int(minutes * 60 * FPS)
    actions = []
    for k in range(frames // CYCLE):
        actions += cycle_actions(k * CYCLE, k)
    return frames, [a for a in actions if a["frame"] < frames]


def memory_mb(pid):
    """Resident and peak resident memory of the process, MB."""
    rss = hwm = 0.0
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    rss = int(line.split()[1]) / 1024
                elif line.startswith("VmHWM:"):
                    hwm = int(line.split()[1]) / 1024
    except OSError:
        pass
    return rss, hwm


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--minutes", type=float, default=30)
    p.add_argument("--display", default=":80")
    p.add_argument("--game", default=os.path.join(here, "..", "build", "app", "wheelie"))
    p.add_argument("--fast", action="store_true", help="no frame cap")
    p.add_argument("--no-xvfb", action="store_true", help="use the display as it is")
    a = p.parse_args()

    xvfb = None
    if not a.no_xvfb:
        xvfb = subprocess.Popen(["Xvfb", a.display, "-screen", "0", "1280x720x24"], stderr=subprocess.DEVNULL)
        time.sleep(1)
    frames, actions = session(a.minutes)
    data = tempfile.mkdtemp(prefix="wheelie-soak-")
    script = os.path.join(data, "session.json")
    with open(script, "w") as f:
        json.dump(actions, f)
    cmd = [a.game, "--scene", "MainMenu", "--frames", str(frames), "--input", script, "--data-dir", data]
    if a.fast:
        cmd.append("--no-vsync")
    env = dict(os.environ, DISPLAY=a.display)
    game = subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)

    started = time.monotonic()
    changes = []  # (seconds, scene, rss, peak)
    closing = []
    end = []
    pending = []  # scenes loaded, with when: their memory is read half a second on
    latest = [(0.0, 0.0)]

    def watch():
        for line in game.stdout:
            m = re.search(r"scene: loaded (\S+)", line)
            if m:
                pending.append((time.monotonic(), m.group(1)))
            elif line.startswith("frames ") or line.startswith("last frame"):
                if line.startswith("frames "):
                    # The last reading while the session ran, before the game lets go of its memory.
                    end.append(latest[0])
                closing.append(line.strip())

    reader = threading.Thread(target=watch)
    reader.start()
    while game.poll() is None:
        now = memory_mb(game.pid)
        if now[0] > 0 and not end:
            latest[0] = now
        while pending and time.monotonic() - pending[0][0] >= 0.5 and not end:
            when, scene = pending.pop(0)
            changes.append((when - started, scene, now[0], now[1]))
            print("%7.1f s  %-16s rss %6.1f MB  peak %6.1f MB" % changes[-1], flush=True)
        time.sleep(0.1)
    reader.join()
    if xvfb:
        xvfb.terminate()
    shutil.rmtree(data, ignore_errors=True)
    for line in closing:
        print(line)
    if game.returncode != 0 or not changes:
        print("session_soak: the game exited with %d" % game.returncode)
        return 1
    # The peak once the first ride has been replaced by the next scene.
    rides = [i for i, c in enumerate(changes) if c[1] == "GamePlay"]
    after = changes[rides[0] + 1][3] if rides and rides[0] + 1 < len(changes) else changes[-1][3]
    end_rss, end_peak = end[-1] if end else (changes[-1][2], changes[-1][3])
    print("scene changes %d; peak after the first ride %.1f MB; at the end rss %.1f MB, peak %.1f MB; "
          "end above that peak %+.1f MB (goal <= 5 MB)" % (len(changes), after, end_rss, end_peak, end_rss - after))
    return 0 if end_rss - after <= 5 else 1


if __name__ == "__main__":
    sys.exit(main())
