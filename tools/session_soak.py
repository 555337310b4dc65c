#!/usr/bin/env python3
"""A long scripted session in a window: menus, the levels in turn, free rides, their
advertisements and pauses, back to the menu, again and again. Prints the game's resident memory after each
scene change and, at the end, how far the session ended above its peak after the first ride.

    tools/session_soak.py [--minutes 30] [--display :80] [--game build/app/wheelie] [--fast]

Starts Xvfb on the display (1280x720) unless --no-xvfb. The game runs with a fixed frame time
(--fps 60), so the script's frames are its seconds; --fast runs without the frame cap: the same
frames and the same session, in a shorter wall-clock time. Every level is open from the start.
Exit status 1 when the game failed, a scripted action found nothing to act on, or the session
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
    """One round starting on the main menu at frame `start`: level k, then a free ride. The frame
    time is fixed (--fps), so these seconds are the game's: a ride's interstitial (when one is
    due) is up from its click for the advertisement's seconds unless closed, and each ride waits
    that out before it starts."""
    at = lambda s: start + int(s * FPS)

    def ride(go, stop, home):
        return [
            {"frame": at(go), "key": "W", "down": True},
            {"frame": at(go + 8), "axis": "Horizontal", "value": 0.4},
            {"frame": at(go + 11), "axis": "Horizontal", "value": 0},
            {"frame": at(go + 13), "call": "GameManager.Pause"},
            {"frame": at(go + 15), "call": "GameManager.Resume"},
            {"frame": at(stop), "key": "W", "down": False},
            {"frame": at(stop + 1), "call": "GameManager.Pause"},
            {"frame": at(home), "call": "GameManager.Home"},
        ]

    return (
        [{"frame": at(3), "click": "Btn_Levels"}, {"frame": at(6), "click": "Level_%d" % (k % LEVELS)},
         {"frame": at(8), "click": "AdClose"}]
        + ride(12, 36, 40)
        + [{"frame": at(44), "click": "Btn_FreeRide"}, {"frame": at(46), "click": "AdClose"}]
        + ride(50, 68, 71)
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
    # A fixed frame time: the script's frames are then the game's seconds however fast the window
    # draws, so its clicks land on the screens they are meant for, not during a load or an ad.
    # Every level open, as a player who has won them has it.
    cmd = [a.game, "--scene", "MainMenu", "--frames", str(frames), "--fps", str(FPS), "--input", script,
           "--data-dir", data, "--store-set", "UnlockLevel=%d" % (LEVELS - 1)]
    if a.fast:
        cmd.append("--no-vsync")
    env = dict(os.environ, DISPLAY=a.display)
    game = subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)

    started = time.monotonic()
    changes = []  # (seconds, scene, rss, peak)
    closing = []
    end = []
    pending = []  # scenes loaded, with when: their memory is read half a second on
    missed = []  # script actions that found nothing to act on
    adless = [0]  # rides started without an advertisement to close
    latest = [(0.0, 0.0)]

    def watch():
        for line in game.stdout:
            m = re.search(r"scene: loaded (\S+)", line)
            if m:
                pending.append((time.monotonic(), m.group(1)))
            elif "input script: no" in line:
                # A ride's interstitial is up only when one is due and filled.
                if '"AdClose"' in line:
                    adless[0] += 1
                else:
                    missed.append(line.strip())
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
    for line in missed[:10]:
        print(line)
    print("rides started without an advertisement up: %d" % adless[0])
    if game.returncode != 0 or not changes:
        print("session_soak: the game exited with %d" % game.returncode)
        return 1
    if missed:
        print("session_soak: %d script actions found nothing to act on: the session went astray" % len(missed))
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
