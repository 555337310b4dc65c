#!/usr/bin/env python3
"""Writes the level game's objects into Assets/Scenes/GamePlay.scene.json: the HUD canvas with
its panels and the wallet, the level start poses, the spawn points, the stunt props and the
track coins, and the ride manager's fields. The scene file stays the source of truth: this
replaces only the objects it owns (by name) and leaves everything else as it finds it.

    python3 tools/gen_gameplay.py
"""
import json
import math
import pathlib

SCENE = pathlib.Path(__file__).resolve().parent.parent / "Assets/Scenes/GamePlay.scene.json"
OWNED = ["HUD", "Levels", "Stunts", "TrackCoins", "WheelieMarkers", "BGMusic", "SpawnPoints", "RideKeys"]

# The circuit: the main straight runs +z along x = 0 from the start (z = -20), the north turn
# is a half circle about (50, 360) of radius 50, the back straight runs -z along x = 100 and
# the south turn closes it about (50, -60).
def north_turn(deg):
    a = math.radians(deg)
    return (50 - 50 * math.cos(a), 360 + 50 * math.sin(a)), deg

def south_turn(deg):
    a = math.radians(deg)
    return (50 + 50 * math.cos(a), -60 - 50 * math.sin(a)), 180 + deg

def r(v):
    return round(v, 3)

# ---- UI helpers -------------------------------------------------------------------------------

def rect(amin, amax, pos=(0, 0), size=(0, 0), pivot=(0.5, 0.5)):
    return {"type": "UiRect", "fields": {"anchorMin": list(amin), "anchorMax": list(amax), "pivot": list(pivot),
                                          "anchoredPosition": list(pos), "sizeDelta": list(size)}}

def text(t, size=28, color=(1, 1, 1, 1), align=1):
    return {"type": "UiText", "fields": {"text": t, "fontSize": size, "color": list(color), "alignment": align}}

def image(color=(1, 1, 1, 1), texture="", fill=None, raycast=False):
    """Images let the pointer through to the touch field under the HUD, except buttons and the
    panels' backdrops."""
    f = {"texture": texture, "color": list(color)}
    if fill is not None:
        f["fillMethod"] = 1
        f["fillAmount"] = fill
    f["raycastTarget"] = raycast
    return {"type": "UiImage", "fields": f}

def action(target, component, method, arg=None):
    a = {"target": target, "component": component, "method": method}
    if arg is not None:
        a["arg"] = arg
    return a

def button(*actions):
    return {"type": "UiButton", "fields": {"onClick": list(actions)}}

def node(name, *components, children=(), active=True, tag=None, **extra):
    n = {"name": name}
    if tag:
        n["tag"] = tag
    if not active:
        n["active"] = False
    n.update(extra)
    n["components"] = list(components)
    if children:
        n["children"] = list(children)
    return n

def full(name, *components, children=(), active=True):
    return node(name, rect((0, 0), (1, 1)), *components, children=children, active=active)

GM = "GameManager"
DARK = (0.05, 0.06, 0.1, 0.72)
CARD = (0.12, 0.14, 0.22, 0.94)
GOLD = (1, 0.82, 0.2, 1)

def label_button(name, caption, pos, size, colour, *actions, anchor=(0.5, 0.5)):
    return node(name, rect(anchor, anchor, pos, size), image(colour, "button", raycast=True), button(*actions),
                children=[node(name + "Label", rect((0, 0), (1, 1)), dict(text(caption, 30, (1, 1, 1, 1)), fields={
                    **text(caption, 30)["fields"], "raycastTarget": False}))])

def panel(name, title, title_colour, buttons, extra=(), size=(520, 390)):
    # Raised so the card ends above the dials (they start at 70 % of the height).
    raised = 60 + (size[1] - 390) // 2
    card = node(name + "Card", rect((0.5, 0.5), (0.5, 0.5), (-10, raised), size), image(CARD, "white"), children=[
        node(name + "Title", rect((0, 1), (1, 1), (0, -50), (0, 70)), text(title, 52, title_colour)),
        *extra, *buttons])
    # The dim backdrop also keeps the ride's own buttons from taking the pointer.
    return full(name, image(DARK, "white", raycast=True), children=[card], active=False)

# ---- the HUD ----------------------------------------------------------------------------------
# Laid out on a canvas of at least 960 x 720 (the narrowest screen, 4:3); wider screens spread the
# edge-anchored boxes apart. Across the top: the wallet on the left, the countdown in the middle,
# respawn and pause on the right. Down the left edge: speed, the wheelie distance against the
# target, the best. The middle, under the countdown, holds the wheelie indicators; the dials
# take the lower right (SpeedoMeter).

def caption(name, t, amin, amax):
    """A small caption over the top of a box, clear of the value under it."""
    return node(name, rect(amin, amax, (0, -10), (0, 16)), text(t, 14, (0.85, 0.85, 0.9, 1)))

def ride_panel():
    tl = (0, 1)
    return full("GamePlay_panel", children=[
        # Speed, gear and reverse, down the left edge under the wallet.
        node("SpeedBox", rect(tl, tl, (20, -100), (230, 150), (0, 1)), image((0, 0, 0, 0.35), "white"), children=[
            node("needle", rect((0, 1), (0, 1), (16, -10), (130, 64), (0, 1)), text("0", 56, (1, 1, 1, 1), 0)),
            node("SpeedUnit", rect((0, 1), (0, 1), (150, -34), (70, 30), (0, 1)), text("km/h", 22, (0.85, 0.85, 0.9, 1), 0)),
            node("SpeedBarBack", rect((0, 1), (0, 1), (16, -84), (198, 14), (0, 1)), image((1, 1, 1, 0.18), "white")),
            node("Speed_Show", rect((0, 1), (0, 1), (16, -84), (198, 14), (0, 1)), image((1, 0.55, 0.1, 1), "white", fill=0)),
            node("Needle_gear", rect((0, 1), (0, 1), (16, -104), (60, 40), (0, 1)), text("1", 36, GOLD, 0), children=[
                node("GearLabel", rect((0, 0.5), (0, 0.5), (44, 0), (70, 30), (0, 0.5)), text("GEAR", 20, (0.85, 0.85, 0.9, 1), 0))]),
            node("D", rect((0, 1), (0, 1), (150, -104), (34, 34), (0, 1)), image((0.2, 0.75, 0.3, 1), "button_round"), children=[
                node("DLabel", rect((0, 0), (1, 1)), text("D", 22))]),
            node("R", rect((0, 1), (0, 1), (188, -104), (34, 34), (0, 1)), image((0.85, 0.25, 0.2, 1), "button_round"), active=False, children=[
                node("RLabel", rect((0, 0), (1, 1)), text("R", 22))]),
            node("Reverse_R", rect((0, 1), (0, 1), (16, -104), (130, 40), (0, 1)), image((0.85, 0.25, 0.2, 0.9), "white"), active=False, children=[
                node("ReverseLabel", rect((0, 0), (1, 1)), text("REVERSE", 24))]),
        ]),
        # The countdown, top middle.
        node("timer", rect((0.5, 1), (0.5, 1), (0, -20), (200, 64), (0.5, 1)), image((0, 0, 0, 0.45), "white"), children=[
            node("TimerText", rect((0, 0), (1, 1), (30, 0), (-60, 0)), text("0", 44, (1, 1, 1, 1))),
            node("TimerIcon", rect((0, 0.5), (0, 0.5), (8, 0), (48, 48), (0, 0.5)), image((1, 1, 1, 1), "chrono")),
        ]),
        # Distance against the target, under the speed.
        node("TargetBox", rect(tl, tl, (20, -262), (240, 64), (0, 1)), image((0, 0, 0, 0.45), "white"), children=[
            node("ShowDistance", rect((0, 0), (0.5, 1), (0, -10), (0, -20)), text("0", 36, GOLD)),
            node("Wheeling_Reward", rect((0.5, 0), (1, 1), (0, -10), (0, -20)), text("0", 36)),
            caption("DistanceLabel", "DISTANCE", (0, 1), (0.5, 1)),
            caption("TargetLabel", "TARGET", (0.5, 1), (1, 1)),
        ]),
        # The level's personal best, under the target (level mode only).
        node("BestBox", rect(tl, tl, (20, -336), (240, 44), (0, 1)), image((0, 0, 0, 0.45), "white"), children=[
            node("BestDistance", rect((0, 0), (1, 1)), text("BEST -", 24, (0.6, 0.9, 1, 1)))]),
        # Reward badge of a ride that came through level selection, under the countdown.
        node("Panel_Reward", rect((0.5, 1), (0.5, 1), (0, -100), (440, 26), (0.5, 1)), children=[
            node("RewardText", rect((0, 0), (1, 1)), text("beat the target before the time runs out", 18, (1, 1, 1, 0.85)))]),
        # The wheelie indicators and the running counter, under the badge.
        node("WheelingShow", rect((0.5, 1), (0.5, 1), (0, -140), (320, 56), (0.5, 1)), text("WHEELIE!", 48, (1, 0.6, 0.1, 1)), active=False),
        node("WheelingShowtext", rect((0.5, 1), (0.5, 1), (0, -198), (420, 30), (0.5, 1)), text("keep holding 2", 22, (1, 1, 1, 0.9)), active=False),
        node("distancetext", rect((0.5, 1), (0.5, 1), (230, -140), (120, 60), (0.5, 1)), text("0", 52, (0, 1, 0, 1))),
        # Pause and respawn, top right; keys: Escape (pad Start) pauses, Backspace (pad Back) respawns.
        node("PauseButton", rect((1, 1), (1, 1), (-20, -20), (72, 72), (1, 1)), image((1, 1, 1, 0.85), "button_round", raycast=True),
             button(action(GM, GM, "Pause")), children=[node("PauseLabel", rect((0, 0), (1, 1)), text("II", 34, (0.1, 0.1, 0.15, 1)))]),
        node("RespawnButton", rect((1, 1), (1, 1), (-104, -24), (150, 64), (1, 1)), image((1, 1, 1, 0.85), "button", raycast=True),
             button(action(GM, GM, "SpawnPlayerAtNearestPoint")),
             children=[node("RespawnLabel", rect((0, 0), (1, 1)), text("RESPAWN", 24, (0.1, 0.1, 0.15, 1)))]),
    ])

def wallet():
    tl = (0, 1)
    coin_images = [node("AnimatedCoin%d" % i, rect((0.5, 0.5), (0.5, 0.5), (dx, dy), (40, 40)), image((1, 1, 1, 1), "coin"),
                        active=False, scale=[0, 0, 0])
                   for i, (dx, dy) in enumerate([(-60, 20), (-30, -30), (0, 30), (30, -20), (60, 25), (10, -50)])]
    gem_images = [node("AnimatedGem%d" % i, rect((0.5, 0.5), (0.5, 0.5), (dx, dy), (36, 36)), image((1, 1, 1, 1), "gem"),
                       active=False, scale=[0, 0, 0])
                  for i, (dx, dy) in enumerate([(-40, 0), (0, 30), (40, -10)])]
    shop_button = lambda name, caption, pos, method: label_button(name, caption, pos, (300, 62), (0.2, 0.55, 0.95, 1),
                                                                   action("HUD/Wallet", "Coin", method))
    # Where a claimed reward's button was, when it comes back (ShopReturnTimes).
    note = lambda name, pos: node(name, rect((0.5, 0.5), (0.5, 0.5), pos, (440, 62)), text("", 22, (0.8, 0.84, 0.9, 1)))
    shop = full("ShopPanel", image(DARK, "white", raycast=True), active=False, children=[
        node("ShopBody", rect((0.5, 0.5), (0.5, 0.5), (-20, 80), (480, 440)), image(CARD, "white"), children=[
            node("ShopTitle", rect((0, 1), (1, 1), (0, -50), (0, 60)), text("FREE COINS", 44, GOLD)),
            shop_button("InviteBtn", "Invite  +30", (0, 80), "InviteReward"),
            shop_button("FacebookInviteBtn", "Share  +40", (0, 5), "facebookInviteReward"),
            node("DownloadOffer", rect((0.5, 0.5), (0.5, 0.5), (0, -70), (300, 62)), children=[
                shop_button("DownloadBtn", "Try an app  +50", (0, 0), "claimReward")]),
            note("InviteNote", (0, 80)), note("FacebookInviteNote", (0, 5)), note("DownloadNote", (0, -70)),
            label_button("ShopClose", "Close", (0, -150), (200, 56), (0.45, 0.45, 0.5, 1), action("HUD/Wallet", "Coin", "ShowShopPanel")),
            node("AlertText", rect((0.5, 0), (0.5, 0), (0, 24), (460, 30)), text("", 22, (1, 0.85, 0.3, 1)), scale=[0, 0, 0]),
        ])])
    returns = {"type": "ShopReturnTimes", "fields": {
        "inviteBtn": "HUD/Wallet/ShopPanel/ShopBody/InviteBtn", "inviteNote": "HUD/Wallet/ShopPanel/ShopBody/InviteNote",
        "facebookInviteBtn": "HUD/Wallet/ShopPanel/ShopBody/FacebookInviteBtn",
        "facebookInviteNote": "HUD/Wallet/ShopPanel/ShopBody/FacebookInviteNote",
        "downloadOffer": "HUD/Wallet/ShopPanel/ShopBody/DownloadOffer", "downloadNote": "HUD/Wallet/ShopPanel/ShopBody/DownloadNote"}}
    return full("Wallet", {"type": "CanvasGroup"}, returns, {"type": "Coin", "fields": {
        "icon": "coin",
        "coinText": "HUD/Wallet/CoinsPanel/CoinText",
        "gemText": "HUD/Wallet/GemsPanel/GemText",
        "coinImage": "HUD/Wallet/CoinsPanel/CoinIcon",
        "animatedCoins": "HUD/Wallet/CoinAnimatedpanel/AnimatedCoins",
        "animatedGems": "HUD/Wallet/GemsPanel/AnimatedGems",
        "coinBar": "HUD/Wallet/CoinsPanel/CoinIcon",
        "gemBar": "HUD/Wallet/GemsPanel/GemIcon",
        "shopPanel": "HUD/Wallet/ShopPanel",
        "inviteBtn": "HUD/Wallet/ShopPanel/ShopBody/InviteBtn",
        "facebookInviteBtn": "HUD/Wallet/ShopPanel/ShopBody/FacebookInviteBtn",
        "downloadBtn": "HUD/Wallet/ShopPanel/ShopBody/DownloadOffer/DownloadBtn",
        "OffAdPos": "HUD/Wallet/OffAdPos",
        "coinspanel": "HUD/Wallet/CoinsPanel",
        "gemspanel": "HUD/Wallet/GemsPanel",
        "alertText": "HUD/Wallet/ShopPanel/ShopBody/AlertText"}}, children=[
        # The coin display stays out of the coin-animation panel: the ride hides that panel on a
        # pause and shows it again only with the next coins, and the shop's + lives here.
        node("CoinsPanel", rect(tl, tl, (20, -20), (190, 64), (0, 1)), image((0, 0, 0, 0.45), "white"), children=[
            node("CoinIcon", rect((0, 0.5), (0, 0.5), (8, 0), (48, 48), (0, 0.5)), image((1, 1, 1, 1), "coin")),
            node("CoinText", rect((0, 0), (1, 1), (64, 0), (-115, 0), (0, 0.5)), text("0", 36, GOLD, 0)),
            node("ShopButton", rect((1, 0.5), (1, 0.5), (-8, 0), (40, 40), (1, 0.5)), image((0.2, 0.75, 0.3, 1), "button_round", raycast=True),
                 button(action("HUD/Wallet", "Coin", "ShowShopPanel")),
                 children=[node("ShopButtonLabel", rect((0, 0), (1, 1)), text("+", 30))]),
        ]),
        full("CoinAnimatedpanel", children=[
            node("AnimatedCoins", rect((0.5, 0.5), (0.5, 0.5), (0, 60), (10, 10)), children=coin_images),
        ]),
        node("GemsPanel", rect(tl, tl, (220, -20), (130, 64), (0, 1)), image((0, 0, 0, 0.45), "white"), children=[
            node("GemIcon", rect((0, 0.5), (0, 0.5), (8, 0), (44, 44), (0, 0.5)), image((1, 1, 1, 1), "gem")),
            node("GemText", rect((0, 0), (1, 1), (60, 0), (-60, 0), (0, 0.5)), text("5", 36, (0.6, 0.9, 1, 1), 0)),
            node("AnimatedGems", rect((0.5, 0.5), (0.5, 0.5), (0, -200), (10, 10)), children=gem_images),
        ]),
        # The coins panel follows this marker's height every frame; it sits where the panel does.
        node("OffAdPos", rect(tl, tl, (20, -20), (190, 64), (0, 1))),
        shop,
    ])

def new_best():
    """Shown by BestDisplay when the level ended beyond its personal best; clear of the title."""
    return node("NewBest", rect((0, 1), (1, 1), (0, -112), (0, 30)), text("NEW BEST!", 28, (0.6, 0.9, 1, 1)), active=False)

def leaderboard_status():
    """What became of the won ride on the leaderboard; empty offline."""
    return node("LeaderboardStatus", rect((0, 0), (1, 0), (0, 28), (-20, 30)), text("", 22, (0.85, 0.95, 1, 0.95)),
                {"type": "LeaderboardStatus"})

def panels():
    restart = lambda pos: label_button("RestartButton", "Restart", pos, (240, 64), (0.95, 0.55, 0.15, 1), action(GM, GM, "Restart"))
    home = lambda pos: label_button("HomeButton", "Home", pos, (240, 64), (0.45, 0.45, 0.5, 1), action(GM, GM, "Home"))
    pause = panel("Pause_Panel", "PAUSED", (1, 1, 1, 1), [
        label_button("ResumeButton", "Resume", (0, 50), (300, 70), (0.2, 0.7, 0.3, 1), action(GM, GM, "Resume")),
        restart((-130, -80)), home((130, -80))])
    # The success card is taller: its three lines (new best, every level done, what the ride
    # earned) stack under the title without touching each other or the buttons.
    done = panel("levelComplete", "LEVEL COMPLETE", GOLD, [
        label_button("NextLevelButton", "Next level", (0, -10), (320, 70), (0.2, 0.7, 0.3, 1), action(GM, GM, "LevelComplete")),
        restart((-130, -140)), home((130, -140))], extra=[
        node("AllLevelsDone", rect((0, 1), (1, 1), (0, -146), (0, 30)), text("Every level done. Ride free!", 24, (1, 1, 1, 0.9)), active=False),
        node("RideEarned", rect((0, 1), (1, 1), (0, -180), (0, 30)), text("", 22, GOLD)),
        new_best(), leaderboard_status()], size=(560, 470))
    fail = panel("LevelFail_panel", "TIME IS UP", (1, 0.35, 0.3, 1), [
        restart((0, 30)), home((0, -70))], extra=[new_best()])
    return [pause, done, fail]

def toast():
    # Above the dials' height on the narrowest screen.
    return node("Toast", rect((0.5, 0), (0.5, 0), (0, 260), (560, 56)), {"type": "CanvasGroup", "fields": {"alpha": 0}},
                image((0, 0, 0, 0.6), "white"), {"type": "Toast"},
                children=[node("ToastText", rect((0, 0), (1, 1)), text("", 26))])

def hud():
    best = {"type": "BestDisplay", "fields": {"hudBest": "HUD/GamePlay_panel/BestBox/BestDistance",
                                              "successNewBest": "HUD/levelComplete/levelCompleteCard/NewBest",
                                              "failureNewBest": "HUD/LevelFail_panel/LevelFail_panelCard/NewBest"}}
    return node("HUD", {"type": "Canvas", "fields": {"referenceResolution": [960, 720], "expand": True, "sortOrder": 10}},
                rect((0, 0), (1, 1)), best, children=[ride_panel(), wallet(), *panels(), toast()])

def ride_keys():
    """Keys in the ride: the arrows and Space ride, so only open panels are navigated. Escape or
    the pad's Start pauses and resumes (and leaves an ended level); the pad's B, the rear brake
    while riding, closes a panel; Backspace (pad Back) respawns, + (pad up) opens the shop."""
    h = "HUD/"
    panels = [("Pause_Panel", "Pause_Panel/Pause_PanelCard/ResumeButton"),
              ("levelComplete", "levelComplete/levelCompleteCard/HomeButton"),
              ("LevelFail_panel", "LevelFail_panel/LevelFail_panelCard/HomeButton"),
              ("Wallet/ShopPanel", "Wallet/ShopPanel/ShopBody/ShopClose")]
    respawn, shop = h + "GamePlay_panel/RespawnButton", h + "Wallet/CoinsPanel/ShopButton"
    return node("RideKeys", {"type": "MenuKeys", "fields": {
        "panels": [h + p for p, _ in panels], "panelBack": [h + b for _, b in panels],
        "rootBack": h + "GamePlay_panel/PauseButton", "navigateRoot": False,
        "backKeys": ["Escape", "Pad start"], "popKeys": ["Pad b"],
        "hotkeys": ["Backspace", "Pad back", "=", "Keypad +", "Pad dpup"],
        "hotkeyButtons": [respawn, respawn, shop, shop, shop],
        "firstFocus": [h + "Pause_Panel/Pause_PanelCard/ResumeButton", h + "levelComplete/levelCompleteCard/NextLevelButton",
                       h + "LevelFail_panel/LevelFail_panelCard/RestartButton", h + "Wallet/ShopPanel/ShopBody/InviteBtn"]}})

# ---- levels, spawn points, props and coins --------------------------------------------------

N_LEVELS = 20

def level_poses():
    """Level 0 at the head of the main straight; the others spread around the circuit, clear
    of the kicker (z 296..304), the table (x 100, z 270..300) and the back chicane (z 140..240)."""
    poses = [((0, -20), 0)]
    for z in (40, 110, 180, 240):
        poses.append(((0, z), 0))
    for d in (30, 90, 150):
        poses.append(north_turn(d))
    for z in (340, 320, 250, 120, 60, 0):
        poses.append(((100, z), 180))
    for d in (40, 100, 150):
        poses.append(south_turn(d))
    for z in (-60, 10, 80):
        poses.append(((0, z), 0))
    assert len(poses) == N_LEVELS
    return poses

def levels():
    kids = []
    for i, ((x, z), yaw) in enumerate(level_poses()):
        kids.append({"name": "Level_%02d" % i, "active": False, "position": [r(x), 0.45, r(z)], "rotation": [0, r(yaw), 0], "components": []})
    return {"name": "Levels", "components": [], "children": kids}

def spawn_points():
    pts = [(0, -20), (0, 80), (0, 200), (0, 330)]
    pts += [north_turn(d)[0] for d in (45, 90, 135)]
    pts += [(100, 330), (100, 250), (100, 150), (100, 60)]
    pts += [south_turn(d)[0] for d in (45, 90, 135)]
    kids = [{"name": "SpawnPoint_%d" % i, "position": [r(x), 0.5, r(z)], "components": []} for i, (x, z) in enumerate(pts)]
    return {"name": "SpawnPoints", "components": [], "children": kids}

RAMP = [[-0.5, -0.5, -0.5], [0.5, -0.5, -0.5], [0.5, -0.5, 0.5], [-0.5, -0.5, 0.5], [-0.5, 0.5, 0.5], [0.5, 0.5, 0.5]]
RAMP_TRIS = [0, 1, 5, 0, 5, 4, 3, 2, 5, 3, 5, 4, 0, 3, 4, 1, 2, 5, 0, 1, 2, 0, 2, 3]

def stunt(name, x, z, yaw, w, h, l, colour):
    slope = math.degrees(math.atan2(h, l))
    ramp = {"name": name, "position": [x, h / 2, z], "rotation": [0, yaw, 0], "scale": [w, h, l], "components": [
        {"type": "MeshCollider", "fields": {"vertices": RAMP, "triangles": RAMP_TRIS}},
        {"type": "MeshRenderer", "fields": {"mesh": "ramp", "color": colour}}]}
    # A ground trigger over the ramp so a restart on it is honoured.
    ground = {"name": name + "_ground", "position": [x, h / 2 + 1.2, z], "rotation": [r(-slope if yaw == 0 else slope), yaw, 0],
              "components": [{"type": "BoxCollider", "fields": {"isTrigger": True, "size": [w + 2, 2.4, r(math.hypot(h, l) + 1)]}},
                             {"type": "Ground"}]}
    return [ramp, ground]

def stunts():
    kids = []
    kids += stunt("stunt_ramp_back_1", 100, 100, 180, 5, 1.2, 7, [0.2, 0.45, 0.85])
    kids += stunt("stunt_ramp_back_2", 100, 30, 180, 5, 1.6, 8, [0.85, 0.65, 0.15])
    kids += stunt("stunt_ramp_main", 0, 345, 0, 5, 1.0, 6, [0.2, 0.7, 0.35])
    return {"name": "Stunts", "components": [], "children": kids}

def coin(i, x, z):
    # Pitched 90° so the coin's own z axis (its spin axis) points along world y, and the disc,
    # the cylinder's axis, faces along the road.
    return {"name": "TrackCoin_%02d" % i, "position": [r(x), 1.1, r(z)], "rotation": [90, 0, 0], "components": [
        {"type": "BoxCollider", "fields": {"isTrigger": True, "size": [1.4, 1.4, 1.4]}},
        {"type": "CoinRotate"}], "children": [
        {"name": "disc", "scale": [0.9, 0.14, 0.9], "components": [
            {"type": "MeshRenderer", "fields": {"mesh": "cylinder", "color": [1.0, 0.78, 0.1], "castShadows": False}}]}]}

def track_coins():
    spots = [(0, z) for z in range(0, 281, 10)]  # the line down the main straight, ahead of the start
    spots += [north_turn(d)[0] for d in range(20, 161, 20)]
    spots += [(100, z) for z in range(340, 259, -20) if not 270 <= z <= 300]
    spots += [(100, z) for z in range(130, -41, -20) if abs(z - 100) > 8 and abs(z - 30) > 8]
    spots += [south_turn(d)[0] for d in range(30, 151, 30)]
    kids = [coin(i, x, z) for i, (x, z) in enumerate(spots)]
    assert len(kids) >= 50, len(kids)
    return {"name": "TrackCoins", "components": [], "children": kids}

# What a level asks, in the meter's units (metres and frames of real wheelie at 60 frames per
# second: a second of wheelie at 20 km/h is about 66). Level 0 is won by a first balanced
# wheelie of a second; the targets grow by the same factor each level to the last, which asks
# 25 per second of its countdown: only wheelies held four seconds and more get there in time.
FIRST_TARGET, LAST_TARGET = 60, 2000


def level_targets():
    grow = (LAST_TARGET / FIRST_TARGET) ** (1 / (N_LEVELS - 1))
    return [int(round(FIRST_TARGET * grow ** i / 10) * 10) for i in range(N_LEVELS)]


def level_countdowns():
    return [60 + i for i in range(N_LEVELS)]  # s


def manager_fields(old):
    f = dict(old)
    p = "HUD/GamePlay_panel/"
    f.update({
        "Reverse_R": p + "SpeedBox/Reverse_R", "Stunts": "Stunts", "CoinsRotate": "TrackCoins", "BG": None,
        "WheelingShow": p + "WheelingShow", "WheelingShowtext": p + "WheelingShowtext",
        "R": p + "SpeedBox/R", "D": p + "SpeedBox/D", "CoinAnimatedpanel": "HUD/Wallet/CoinAnimatedpanel",
        "CoinsArray": [50 + 25 * i for i in range(N_LEVELS)],
        "needle": p + "SpeedBox/needle", "distancetext": p + "distancetext", "Needle_gear": p + "SpeedBox/Needle_gear",
        "Coins": "HUD/Wallet/CoinsPanel/CoinText", "Coin": "HUD/Wallet/CoinsPanel",
        "Speed_Show": p + "SpeedBox/Speed_Show", "Pause_Panel": "HUD/Pause_Panel", "GamePlay_panel": "HUD/GamePlay_panel",
        "FirstPoint": "WheelieMarkers/FirstPoint", "SecondPoint": "WheelieMarkers/SecondPoint",
        "ShowDistance": p + "TargetBox/ShowDistance",
        "LevelArray": level_targets(),
        "Level": ["Levels/Level_%02d" % i for i in range(N_LEVELS)],
        "levelComplete": "HUD/levelComplete", "Wheeling_Reward": p + "TargetBox/Wheeling_Reward",
        "TimeArray": level_countdowns(),
        "timer": p + "timer", "LevelFail_panel": "HUD/LevelFail_panel",
        "spawnPoints": ["SpawnPoints/SpawnPoint_%d" % i for i in range(14)],
        "Panel_Reward": p + "Panel_Reward",
        "NextLevelButton": "HUD/levelComplete/levelCompleteCard/NextLevelButton",
        "AllLevelsDone": "HUD/levelComplete/levelCompleteCard/AllLevelsDone",
        "RideEarned": "HUD/levelComplete/levelCompleteCard/RideEarned",
    })
    return f

def main():
    scene = json.loads(SCENE.read_text())
    objs = [o for o in scene["objects"] if o["name"] not in OWNED]
    for o in objs:
        if o["name"] == "GameManager":
            comps = [c for c in o["components"] if c["type"] not in ("addcoins",)]
            for c in comps:
                if c["type"] == "GameManager":
                    c["fields"] = manager_fields(c.get("fields", {}))
            comps.append({"type": "addcoins"})
            o["components"] = comps
    # Before the bikes, so the level game's objects load first and keep the bikes last.
    at = next(i for i, o in enumerate(objs) if o["name"] == "SpwanPoint") + 1
    new = [spawn_points(), levels(), stunts(), track_coins(),
           {"name": "WheelieMarkers", "components": [], "children": [
               {"name": "FirstPoint", "components": []}, {"name": "SecondPoint", "components": []}]},
           # The ride's music comes from the sound manager, at the settings' music volume.
           hud(), ride_keys()]
    objs[at:at] = new
    scene["objects"] = objs
    SCENE.write_text(json.dumps(scene, indent=1) + "\n")

if __name__ == "__main__":
    main()
