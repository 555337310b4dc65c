#!/usr/bin/env python3
"""Writes the menu scenes Assets/Scenes/MainMenu.scene.json and LevelSelection.scene.json.

Run by hand after changing the layout: python3 tools/menu_scenes.py
The layout is made for a 960 x 720 canvas, the narrowest screen (4:3): the canvas scales it to
fit any screen and grows wider on wider ones, where everything anchored to an edge moves out.
"""
import json
import math
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCENES = os.path.join(ROOT, "Assets", "Scenes")

LEVEL_BUTTONS = 20  # must not outnumber the ride's level tables

# Colours of the menus.
INK = [0.96, 0.97, 1.0, 1]
MUTED = [0.72, 0.76, 0.84, 1]
GOLD = [1.0, 0.8, 0.22, 1]
PANEL = [0.07, 0.09, 0.13, 0.86]
SHADE = [0.02, 0.03, 0.05, 0.72]
ACCENT = [0.93, 0.36, 0.14, 1]
BLUE = [0.2, 0.45, 0.85, 1]
GREEN = [0.2, 0.66, 0.36, 1]
GREY = [0.3, 0.33, 0.4, 1]
BAR_BG = [0.18, 0.2, 0.26, 1]
PANEL_LIGHT = [0.13, 0.15, 0.2, 1]
SIDE_COLOR = [0.07, 0.09, 0.13, 1]
SIDE = 440  # canvas units: the menu column on the left, beside the 3D view


def rect(pos=(0, 0), size=(100, 100), anchor=(0.5, 0.5), anchor_max=None, pivot=(0.5, 0.5)):
    return {"type": "UiRect", "fields": {
        "anchorMin": list(anchor), "anchorMax": list(anchor_max or anchor), "pivot": list(pivot),
        "anchoredPosition": list(pos), "sizeDelta": list(size)}}


def fill_rect():
    return rect((0, 0), (0, 0), (0, 0), (1, 1))


def image(color, texture=None, raycast=True, fill_method=None, fill=None):
    f = {"color": color, "raycastTarget": raycast}
    if texture:
        f["texture"] = texture
    if fill_method is not None:
        f["fillMethod"] = fill_method
    if fill is not None:
        f["fillAmount"] = fill
    return {"type": "UiImage", "fields": f}


def text(t, size=24, color=INK, align=1):
    return {"type": "UiText", "fields": {"text": t, "fontSize": size, "color": color, "alignment": align, "raycastTarget": False}}


def node(name, components, children=None, active=True):
    n = {"name": name, "components": components}
    if children:
        n["children"] = children
    if not active:
        n["active"] = False
    return n


def label(name, t, pos, size, font=24, color=INK, align=1, anchor=(0.5, 0.5), pivot=(0.5, 0.5)):
    return node(name, [rect(pos, size, anchor, pivot=pivot), text(t, font, color, align)])


def action(target, component, method, arg=None):
    a = {"target": target, "component": component, "method": method}
    if arg is not None:
        a["arg"] = arg
    return a


def button(name, caption, pos, size, actions, color=BLUE, font=26, anchor=(0.5, 0.5), icon=None, active=True, locked=None):
    children = [node("Label", [fill_rect(), text(caption, font)])]
    if icon:
        children.insert(0, node("Icon", [rect((18 + size[1] * 0.3, 0), (size[1] * 0.6, size[1] * 0.6), (0, 0.5)), image([1, 1, 1, 1], icon, False)]))
    fields = {"onClick": actions}
    if locked:
        fields["onDisabledClick"] = locked
    return node(name, [rect(pos, size, anchor), image(color, "button"), {"type": "UiButton", "fields": fields}],
                children, active)


def coin_bar(name, display_name, pos, plus_actions, anchor=(1, 1)):
    """A balance: coin icon, the amount, and a + button for the coin offer."""
    return node(name, [rect(pos, (250, 56), anchor, pivot=(1, 1)), image(SHADE, "button", False)], [
        node("CoinIcon", [rect((30, 0), (40, 40), (0, 0.5)), image([1, 1, 1, 1], "coin", False)]),
        node(display_name, [rect((-10, 0), (130, 50), (0.5, 0.5)), text("0", 30, GOLD, 1)]),
        button("More", "+", (-28, 0), (44, 44), plus_actions, GREEN, 30, (1, 0.5)),
    ])


def panel_box(name, title, size, children, active=False):
    """A centred dialog over a dimmed screen."""
    return node(name, [fill_rect(), image(SHADE)], [
        node("Box", [rect((0, 0), size), image(PANEL, "button")],
             [label("Title", title, (0, size[1] / 2 - 50), (size[0] - 40, 60), 36)] + children),
    ], active)


# The keys a player can move on the controls page, with their captions.
CONTROLS = [("W", "Throttle"), ("S", "Brake"), ("A", "Steer left"), ("D", "Steer right"), ("2", "Wheelie"),
            ("F", "Lean forward"), ("V", "Lean back"), ("E", "Lean right"), ("Q", "Lean left"), ("X", "Rear brake"),
            ("Z", "Assist"), ("C", "Reverse"), ("R", "Restart"), ("Tab", "Camera")]


def controls_panel(C):
    """The settings' controls page: a button per game key; ControlsPage fills in the keys."""
    P = C + "/ControlsPanel"
    rows = []
    for i, (key, caption) in enumerate(CONTROLS):
        col, row = divmod(i, 7)
        rows.append(button("Row_%d" % i, caption, (-180 + 360 * col, 160 - 50 * row), (330, 44),
                           [action(P, "ControlsPage", "Rebind", i)], BLUE, 22))
    box = panel_box("ControlsPanel", "CONTROLS", (780, 560), rows + [
        label("Prompt", "Pick a control to change its key", (0, -200), (700, 36), 22, MUTED),
        button("Reset", "DEFAULT KEYS", (-130, -245), (240, 50), [action(P, "ControlsPage", "ResetKeys")], GREY, 22),
        button("Done", "DONE", (130, -245), (240, 50), [action(P, "ControlsPage", "Hide")], GREY, 22),
    ])
    box["components"].append({"type": "ControlsPage", "fields": {
        "gameKeys": [k for k, _ in CONTROLS], "captions": [c for _, c in CONTROLS],
        "rowTexts": [P + "/Box/Row_%d/Label" % i for i in range(len(CONTROLS))], "prompt": P + "/Box/Prompt"}})
    return box


def loading_screen(owner_path):
    return node("loadingScreen", [fill_rect(), image([0.04, 0.05, 0.08, 1])], [
        label("Title", "LOADING", (0, 60), (600, 80), 48),
        label("Hint", "Hold 2 for a wheelie  -  W/S throttle and brake  -  A/D steer", (0, -110), (1000, 40), 22, MUTED),
        node("Loading", [rect((0, -20), (640, 26)), image(BAR_BG, raycast=False),
                         {"type": "UiSlider", "fields": {"minValue": 0, "maxValue": 1, "fillRect": owner_path + "/loadingScreen/Loading/Fill", "interactable": False}}],
             [node("Fill", [rect((0, 0), (0, 0), (0, 0), (0, 1), (0, 0.5)), image(ACCENT, raycast=False)])]),
    ], active=False)


def slider_fill():
    """The filled part of a settings slider, with a knob riding on its end."""
    return node("Fill", [rect((0, 0), (0, 0), (0, 0), (0, 1), (0, 0.5)), image(ACCENT, raycast=False)], [
        node("Knob", [rect((0, 0), (30, 40), (1, 0.5)), image([0.95, 0.95, 1, 1], "button_round", False)])])


def sound_manager():
    return node("SoundManager", [
        {"type": "SoundManager", "fields": {
            "bg": {"path": "SoundManager/bg", "component": "AudioSource"},
            "effects": {"path": "SoundManager/effects", "component": "AudioSource"},
            "mainMenu": "music_loop", "gamePlay": "music_ride", "levelComplete": "level_complete",
            "levelFail": "level_fail", "buttonClick": "button_click", "purchased": "purchased", "coin": "coin",
            "noMoney": "no_money", "bikeChange": "bike_change"}}], [
        node("bg", [{"type": "AudioSource", "fields": {"loop": True, "playOnAwake": False}}]),
        node("effects", [{"type": "AudioSource", "fields": {"playOnAwake": False}}]),
    ])


def canvas(children, name="Canvas"):
    return node(name, [{"type": "Canvas", "fields": {"referenceResolution": [960, 720], "expand": True}},
                       fill_rect()], children)


def stat_bar(name, caption, y):
    return node(name + "Row", [rect((20, y), (380, 34), (0, 0.5), pivot=(0, 0.5))], [
        node("Caption", [rect((0, 0), (150, 34), (0, 0.5), pivot=(0, 0.5)), text(caption, 22, MUTED, 0)]),
        node("Back", [rect((160, 0), (200, 16), (0, 0.5), pivot=(0, 0.5)), image(BAR_BG, raycast=False)], [
            node(name, [fill_rect(), image(ACCENT, raycast=False, fill_method=1, fill=0.5)]),
        ]),
    ])


def buy_button(act):
    """BUY with the price beside it: the price shows only while the bike can be bought."""
    b = button("Purchasebtn", "BUY", (SIDE / 2, 75), (320, 70), [act], GREEN, 30, (0, 0))
    b["children"] = [
        node("Label", [rect((20, 0), (120, 70), (0, 0.5), pivot=(0, 0.5)), text("BUY", 30)]),
        node("CoinIcon", [rect((-145, 0), (38, 38), (1, 0.5)), image([1, 1, 1, 1], "coin", False)]),
        node("Price", [rect((-16, 0), (100, 60), (1, 0.5), pivot=(1, 0.5)), text("0", 30, GOLD, 2)]),
    ]
    return b


BIKES = [("SportBike", "SPORT", 0.9, 0.75, 0.8, 0.85, 0),
         ("ChopperBike", "CHOPPER", 0.7, 0.6, 0.45, 0.6, 350),
         ("MotardBike", "MOTARD", 0.65, 0.9, 0.95, 0.7, 500)]


def main_menu():
    M = "MainMenu"
    def mm(method, arg=None):
        return action(M, "MainMenu", method, arg)
    C = "Canvas"
    main_panel = node("Mainmenu", [fill_rect()], [
        label("Title", "WHEELIE", (220, -110), (400, 90), 72, INK, 1, (0, 1)),
        label("Subtitle", "ride it on one wheel", (220, -178), (400, 40), 24, GOLD, 1, (0, 1)),
        button("Btn_Levels", "LEVELS", (220, 120), (320, 70), [mm("levelSelection")], ACCENT, 30, (0, 0.5)),
        button("Btn_FreeRide", "FREE RIDE", (220, 35), (320, 70), [mm("SceneLoad")], BLUE, 30, (0, 0.5)),
        button("Btn_Garage", "GARAGE", (220, -50), (320, 70), [mm("Main_tO_Garage")], BLUE, 30, (0, 0.5)),
        button("Btn_Settings", "SETTINGS", (220, -135), (320, 70),
               [mm("Settingpanel"), action(C + "/SettingsPanel", "SoundSettings", "Show")], GREY, 30, (0, 0.5)),
        button("SoundOn", "SOUND: ON", (130, 60), (200, 56), [mm("SoundOFF")], GREY, 22, (0, 0)),
        button("SoundOff", "SOUND: OFF", (130, 60), (200, 56), [mm("Soundon")], GREY, 22, (0, 0), active=False),
        button("Btn_Quit", "QUIT", (320, 60), (140, 56), [mm("Qiutgame_panel")], GREY, 22, (0, 0)),
        coin_bar("CoinBar", "coinsM", (-24, -24), [mm("CoinsReward_panel")]),
        label("Keys", "Arrows move  -  Enter selects  -  Esc back", (-24, 20), (480, 30), 18, MUTED, 2, (1, 0), (1, 0)),
    ])
    garage = node("Garage", [fill_rect()], [
        label("Title", "GARAGE", (220, -140), (400, 70), 52, INK, 1, (0, 1)),
        label("BikeName", "", (220, -212), (400, 50), 40, GOLD, 1, (0, 1)),
        label("BikeCount", "1 / 1", (220, -258), (400, 30), 22, MUTED, 1, (0, 1)),
        coin_bar("CoinBar", "coinsG", (-24, -24), [mm("CoinsReward_panel1")]),
        button("Back", "BACK", (100, -50), (150, 56), [mm("Garage_to_main")], GREY, 24, (0, 1)),
        button("Arrow_L", "<", (SIDE + 70, 0), (80, 110), [mm("leftArrowCalled")], GREY, 48, (0, 0.5)),
        button("Arrow_R", ">", (-70, 0), (80, 110), [mm("RightArrowCalled")], GREY, 48, (1, 0.5)),
        node("Stats", [rect((20, -40), (400, 230), (0, 0.5), pivot=(0, 0.5)), image(PANEL_LIGHT, "button", False)], [
            stat_bar("Topspeed", "Top speed", 85),
            stat_bar("Acceleration", "Acceleration", 35),
            stat_bar("Handling", "Handling", -15),
            stat_bar("Break", "Brakes", -65),
        ]),
        buy_button(action(C + "/PurchaseConfirm", "PurchaseConfirm", "Ask")),
        button("Playbtn", "CHOOSE", (SIDE / 2, 75), (320, 70), [mm("MainMenuReload")], BLUE, 30, (0, 0)),
        button("Selecetd", "CHOSEN", (SIDE / 2, 75), (320, 70), [], ACCENT, 30, (0, 0)),
    ], active=False)
    offer = lambda name, close: panel_box(name, "FREE COINS", (560, 390), [
        node("Offer", [rect((0, 60), (400, 50))], [
            node("CoinIcon", [rect((50, 0), (44, 44), (0, 0.5)), image([1, 1, 1, 1], "coin", False)]),
            node("Text", [rect((30, 0), (300, 50)), text("+500 for a short video", 26, GOLD)]),
        ]),
        button("Watch", "WATCH VIDEO", (0, -62), (300, 64), [mm("GetReward1")], GREEN, 26),
        button("Close", "NO THANKS", (0, -135), (240, 52), [mm(close)], GREY, 22),
    ])
    coins_panel = offer("CoinsPanel", "No_CoinsRequired")
    coins_panel["children"][0]["children"].append(
        node("Balance", [rect((0, 8), (300, 40))], [
            node("CoinIcon", [rect((80, 0), (30, 30), (0, 0.5)), image([1, 1, 1, 1], "coin", False)]),
            node("coinsS", [rect((20, 0), (150, 40)), text("0", 24, INK, 1)])]))
    purchase_panel = panel_box("Purchase_panel", "NOT ENOUGH COINS", (600, 330), [
        label("Text", "Win levels or watch a video for more coins.", (0, 40), (540, 40), 22, MUTED),
        button("Watch", "WATCH VIDEO  +500", (0, -40), (340, 64), [mm("GetReward1")], GREEN, 26),
        button("Close", "OK", (0, -120), (200, 52), [mm("Purchase_No_btn")], GREY, 22),
    ])
    confirm = panel_box("PurchaseConfirm", "BUY THIS BIKE?", (600, 300), [
        label("Question", "", (0, 30), (540, 40), 26, GOLD),
        button("Yes", "BUY", (-110, -70), (180, 60), [action(C + "/PurchaseConfirm", "PurchaseConfirm", "Yes")], GREEN, 26),
        button("No", "NOT NOW", (110, -70), (180, 60), [action(C + "/PurchaseConfirm", "PurchaseConfirm", "No")], GREY, 24),
    ])
    confirm["components"].append({"type": "PurchaseConfirm", "fields": {
        "question": C + "/PurchaseConfirm/Box/Question", "labels": {"path": M, "component": "GarageLabels"}}})
    settings = panel_box("SettingsPanel", "SETTINGS", (620, 380), [
        label("MusicCaption", "Music", (-170, 60), (160, 40), 26, INK, 0),
        node("MusicSlider", [rect((70, 60), (300, 22)), image(BAR_BG),
                             {"type": "UiSlider", "fields": {"minValue": 0, "maxValue": 1, "fillRect": C + "/SettingsPanel/Box/MusicSlider/Fill",
                                                             "onValueChanged": [action(C + "/SettingsPanel", "SoundSettings", "SetMusicVolume")]}}],
             [slider_fill()]),
        label("EffectsCaption", "Effects", (-170, -20), (160, 40), 26, INK, 0),
        node("EffectsSlider", [rect((70, -20), (300, 22)), image(BAR_BG),
                               {"type": "UiSlider", "fields": {"minValue": 0, "maxValue": 1, "fillRect": C + "/SettingsPanel/Box/EffectsSlider/Fill",
                                                               "onValueChanged": [action(C + "/SettingsPanel", "SoundSettings", "SetEffectsVolume")]}}],
             [slider_fill()]),
        button("Controls", "CONTROLS", (-120, -130), (220, 56), [action(C + "/ControlsPanel", "ControlsPage", "Show")], BLUE, 24),
        button("Close", "DONE", (120, -130), (220, 56),
               [action(C + "/SettingsPanel", "SoundSettings", "Hide"), mm("Setting_to_main")], GREY, 24),
    ])
    controls = controls_panel(C)
    settings["components"].append({"type": "SoundSettings", "fields": {
        "musicSlider": C + "/SettingsPanel/Box/MusicSlider", "effectsSlider": C + "/SettingsPanel/Box/EffectsSlider"}})
    quit_panel = panel_box("GameQuit_panel", "QUIT THE GAME?", (520, 280), [
        button("Yes", "QUIT", (-110, -50), (180, 60), [mm("GameQuitYes")], ACCENT, 26),
        button("No", "STAY", (110, -50), (180, 60), [mm("NoGamequit")], BLUE, 26),
    ])
    # The column beside the 3D view: its right edge is where the two cameras meet (MenuColumn).
    column = node("Column", [rect((0, 0), (SIDE, 0), (0, 0), (0, 1), (0, 0.5))])
    ui = canvas([column, main_panel, garage, coins_panel, offer("CoinsPanel1", "No_CoinsRequired1"), purchase_panel, confirm,
                 settings, controls, quit_panel, loading_screen(C)])

    models = []
    infos = []
    for i, (tmpl, title, top, acc, hand, brk, price) in enumerate(BIKES):
        models.append(node("bike_%d" % i, [{"type": "GarageModel", "fields": {"bikeTemplate": tmpl, "turnSpeed": 22}}],
                           None, i == 0))
        models[-1]["position"] = [0, 0.48, 0]
        models[-1]["rotation"] = [0, 200, 0]
        infos.append(node("info_%d" % i, [{"type": "Bikeinfo", "fields": {
            "Topspeed": top, "Acceleration": acc, "Handling": hand, "Break": brk, "price": price}}]))
    # Bike names over the garage, one per preview, shown with it.
    for i, (_, title, *_r) in enumerate(BIKES):
        models[i]["children"] = [node("Name", [])]
    b = lambda i: {"path": "Garage3D/bike_%d" % i}
    menu = node(M, [
        {"type": "MainMenu", "fields": {
            "bikeinfo": ["Garage3D/info_%d" % i for i in range(len(BIKES))],
            "BikeSelection": ["Garage3D/bike_%d" % i for i in range(len(BIKES))],
            "Bikeindex": 0,
            "Garage": C + "/Garage", "Mainmenu": C + "/Mainmenu",
            "SoundOn": C + "/Mainmenu/SoundOn", "SoundOff": C + "/Mainmenu/SoundOff",
            "coinsM": C + "/Mainmenu/CoinBar/coinsM", "coinsG": C + "/Garage/CoinBar/coinsG",
            "coinsS": C + "/CoinsPanel/Box/Balance/coinsS",
            "Topspeed": C + "/Garage/Stats/TopspeedRow/Back/Topspeed",
            "Acceleration": C + "/Garage/Stats/AccelerationRow/Back/Acceleration",
            "Handling": C + "/Garage/Stats/HandlingRow/Back/Handling",
            "Break": C + "/Garage/Stats/BreakRow/Back/Break",
            "Playbtn": C + "/Garage/Playbtn", "Purchasebtn": C + "/Garage/Purchasebtn",
            "Price": C + "/Garage/Purchasebtn/Price",
            "Purchase_panel": C + "/Purchase_panel", "GameQuit_panel": C + "/GameQuit_panel",
            "loadingScreen": C + "/loadingScreen", "Loading": C + "/loadingScreen/Loading",
            "CoinsPanel": C + "/CoinsPanel", "CoinsPanel1": C + "/CoinsPanel1",
            "Selecetd": C + "/Garage/Selecetd",
            "Sound_bg": {"path": "SoundManager/bg", "component": "AudioSource"}}},
        menu_keys([("Garage", "Garage/Back"), ("CoinsPanel", "CoinsPanel/Box/Close"), ("CoinsPanel1", "CoinsPanel1/Box/Close"),
                   ("Purchase_panel", "Purchase_panel/Box/Close"), ("PurchaseConfirm", "PurchaseConfirm/Box/No"),
                   ("SettingsPanel", "SettingsPanel/Box/Close"), ("ControlsPanel", "ControlsPanel/Box/Done"),
                   ("GameQuit_panel", "GameQuit_panel/Box/No")], "Mainmenu/Btn_Quit",
                  ["Mainmenu/Btn_Levels", "Garage/Playbtn", "Garage/Purchasebtn", "Garage/Arrow_R", "CoinsPanel/Box/Watch",
                   "CoinsPanel1/Box/Watch", "Purchase_panel/Box/Close", "PurchaseConfirm/Box/Yes", "SettingsPanel/Box/MusicSlider",
                   "ControlsPanel/Box/Row_0", "GameQuit_panel/Box/No"]),
        {"type": "GarageLabels", "fields": {
            "names": [title for _, title, *_r in BIKES], "nameText": C + "/Garage/BikeName", "countText": C + "/Garage/BikeCount",
            "leftArrow": C + "/Garage/Arrow_L", "rightArrow": C + "/Garage/Arrow_R"}},
        {"type": "MenuColumn", "fields": {"column": C + "/Column", "view": {"path": "MenuCam", "component": "Camera"},
                                          "columnCamera": {"path": "ColumnCam", "component": "Camera"}}},
    ])
    for m in models:
        m.pop("children", None)
    scene = [
        sound_manager(),
        node("AppServices", [{"type": "AppServicesBootstrap"}]),
        node("AdMediation Bootstrap", [{"type": "AdMediationBootstrap"}]),
        node("AdEvents", [{"type": "AdEventListener"}]),
        menu,
        # The 3D view fills the screen right of the menu column; a second camera clears the
        # column itself, which is cheaper on software GL than covering the view with an image.
        dict(node("MenuCam", [{"type": "Camera", "fields": {"fieldOfView": 40, "clear": "sky",
                                                            "viewport": [SIDE / 1280, 0, 1 - SIDE / 1280, 1]}},
                              {"type": "AudioListener"}]),
             tag="MainCamera", position=[0, 1.45, -5.0], rotation=[9, 0, 0]),
        dict(node("ColumnCam", [{"type": "Camera", "fields": {"clear": "color", "clearColor": SIDE_COLOR, "depth": -1,
                                                              "viewport": [0, 0, SIDE / 1280, 1]}}]),
             position=[0, -100, 0], rotation=[90, 0, 0]),
        # No shadow map: the turning bike would redraw it every frame. A soft disc under the
        # bike stands in for its shadow.
        dict(node("Sun", [{"type": "Light", "fields": {"intensity": 1.0, "shadows": False}}]), rotation=[50, -35, 0]),
        node("Look", [{"type": "RenderSettings", "fields": {"fog": False}}]),
        # The workshop around the podium, the fill and rim lights on the bike and the column's
        # textured backing (tools/gen_menu_backdrop.py).
        {"name": "Backdrop", "template": "MenuBackdrop"},
        dict(node("Floor", [{"type": "MeshRenderer", "fields": {"mesh": "plane", "color": [0.2, 0.21, 0.24, 1]}}]),
             scale=[60, 1, 60]),
        node("Podium", [{"type": "MeshRenderer", "fields": {"geometry": podium_side(), "texture": "concrete"}}]),
        dict(node("BikeShadow", [{"type": "MeshRenderer", "fields": {"mesh": "cylinder", "color": [0.05, 0.05, 0.07, 0.45],
                                                                     "castShadows": False, "receiveShadows": False}}]),
             position=[0, 0.245, 0], scale=[1.3, 0.005, 1.3]),
        node("Garage3D", [], models + infos),
        ui,
    ]
    return {"objects": scene}


def menu_keys(panels, root_back, first, C="Canvas"):
    """Keyboard and pad use of a menu: the panels that stack over it with their close buttons,
    the button a back key presses with none open, and the controls focused first."""
    return {"type": "MenuKeys", "fields": {
        "panels": [C + "/" + p for p, _ in panels], "panelBack": [C + "/" + b for _, b in panels],
        "rootBack": C + "/" + root_back, "firstFocus": [C + "/" + f for f in first]}}


def podium_side(radius=1.8, sides=48):
    """The turntable's round side under the deck (tools/gen_menu_backdrop.py): a dark kick at
    the floor, a concrete band lighter towards the top with panel joints, and a glowing orange
    strip under the deck's rim. The strip's texture coordinates all sit on one texel, so it is
    one flat glow in the same mesh and draw as the textured band."""
    bands = [  # (y from, y to, colour at the bottom, at the top, textured)
        (0.0, 0.035, (0.1, 0.1, 0.12), (0.14, 0.14, 0.16), True),
        (0.035, 0.175, (0.34, 0.35, 0.4), (0.58, 0.6, 0.66), True),
        (0.175, 0.207, (1.7, 0.75, 0.3), (1.7, 0.75, 0.3), False),
        (0.207, 0.226, (0.5, 0.52, 0.58), (0.62, 0.64, 0.7), True),
    ]
    verts, normals, colors, uvs, idx = [], [], [], [], []
    for y0, y1, c0, c1, textured in bands:
        base = len(verts)
        for s in range(sides + 1):
            a = 2 * math.pi * s / sides
            ca, sa = math.cos(a), math.sin(a)
            # Every sixth panel joint is a shade darker.
            joint = 0.82 if s % 6 == 0 and textured else 1.0
            for y, c in ((y0, c0), (y1, c1)):
                verts.append([round(ca * radius, 4), y, round(sa * radius, 4)])
                normals.append([round(ca, 4), 0, round(sa, 4)])
                colors.append([round(v * joint, 3) for v in c])
                uvs.append([round(radius * a / 1.5, 4), round(y / 1.5, 4)] if textured else [0.5, 0.5])
        for s in range(sides):
            a = base + 2 * s
            idx += [a, a + 1, a + 3, a, a + 3, a + 2]
    return {"vertices": verts, "normals": normals, "colors": colors, "uvs": uvs, "indices": idx}


def level_board(C):
    """The selected level's online top 10, the player's rank and the rival (LevelLeaderboard)."""
    rows = [label("Row_%d" % i, "", (16, -62 - 30 * i), (150, 28), 18, INK, 0, (0, 1), (0, 0.5)) for i in range(10)]
    rows += [label("RowDistance_%d" % i, "", (-16, -62 - 30 * i), (60, 28), 18, GOLD, 2, (1, 1), (1, 0.5)) for i in range(10)]
    body = node("BoardBody", [fill_rect(), image(SHADE, "button", False)], [
        label("BoardTitle", "", (0, -22), (170, 30), 18, GOLD, 1, (0.5, 1)),
        button("BoardPrev", "<", (22, -22), (34, 30), [action("LevelSelection", "LevelLeaderboard", "Previous")], GREY, 20, (0, 1)),
        button("BoardNext", ">", (-22, -22), (34, 30), [action("LevelSelection", "LevelLeaderboard", "Next")], GREY, 20, (1, 1)),
        *rows,
        label("BoardRank", "", (0, 74), (216, 28), 18, INK, 1, (0.5, 0)),
        label("BoardRival", "", (0, 44), (216, 28), 16, MUTED, 1, (0.5, 0)),
    ])
    # Without a server only this line shows.
    offline = label("BoardOffline", "leaderboard: offline", (0, 20), (216, 28), 16, MUTED, 1, (0.5, 0))
    return node("LevelBoard", [rect((-16, -60), (232, 470), (1, 0.5), pivot=(1, 0.5))], [body, offline])


def level_selection():
    L = "LevelSelection"
    C = "Canvas"
    def ls(method, arg=None):
        return action(L, "LevelSelect", method, arg)
    cols = 5
    buttons = []
    for i in range(LEVEL_BUTTONS):
        r, c = divmod(i, cols)
        buttons.append(button("Level_%d" % i, str(i + 1), (-272 + 136 * c, 165 - 112 * r), (120, 96),
                              [ls("Levelindexer", i)], ACCENT if i == 0 else BLUE, 40,
                              locked=[action(L, "LockedLevelHint", "Show", i)]))
    level_list = node("levelSelection", [fill_rect()], [
        label("Title", "SELECT LEVEL", (0, -70), (380, 70), 52, INK, 1, (0.5, 1)),
        label("LockedNote", "", (0, -165), (500, 34), 24, GOLD, 1, (0.5, 1)),
        label("Hint", "Cover the wheelie distance before the clock runs out", (0, -125), (900, 36), 22, MUTED, 1, (0.5, 1)),
        button("Back", "BACK", (100, -50), (150, 56), [ls("Back_btn")], GREY, 24, (0, 1)),
        coin_bar("CoinBar", "coinsM", (-24, -24), [ls("Coins_Panel")]),
        # Centred in the width the board leaves, so the two never meet, down to a 4:3 screen.
        node("Levels", [rect((-132, -50), (-264, 440), (0, 0.5), (1, 0.5))], buttons),
        level_board(C),
    ])
    coins = panel_box("Coinspanel", "FREE COINS", (560, 300), [
        node("Offer", [rect((0, 30), (400, 50))], [
            node("CoinIcon", [rect((80, 0), (44, 44), (0, 0.5)), image([1, 1, 1, 1], "coin", False)]),
            node("Text", [rect((30, 0), (240, 50)), text("+500 coins", 28, GOLD)]),
        ]),
        button("Collect", "COLLECT", (0, -50), (260, 64), [ls("CoinsReward")], GREEN, 26),
        button("Close", "NO THANKS", (0, -120), (220, 50), [ls("NoCoinRequired")], GREY, 22),
    ])
    # The camera's clear colour is the background: a full-screen image would cost software GL
    # as much again as everything else on this screen.
    ui = canvas([level_list, coins, loading_screen(C)])
    sel = node(L, [
        {"type": "LevelSelect", "fields": {
            "buttons": [C + "/levelSelection/Levels/Level_%d" % i for i in range(LEVEL_BUTTONS)],
            "coinsM": C + "/levelSelection/CoinBar/coinsM",
            "loadingScreen": C + "/loadingScreen", "Loading": C + "/loadingScreen/Loading",
            "Coinspanel": C + "/Coinspanel", "levelSelection": C + "/levelSelection"}},
        {"type": "ModeSelection"},
        {"type": "LevelBests"},
        menu_keys([("Coinspanel", "Coinspanel/Box/Close")], "levelSelection/Back",
                  ["levelSelection/Levels/Level_0", "Coinspanel/Box/Collect"]),
        {"type": "LockedLevelHint", "fields": {"note": C + "/levelSelection/LockedNote"}},
        {"type": "LevelLeaderboard", "fields": {
            "title": C + "/levelSelection/LevelBoard/BoardBody/BoardTitle",
            "rows": [C + "/levelSelection/LevelBoard/BoardBody/Row_%d" % i for i in range(10)],
            "distances": [C + "/levelSelection/LevelBoard/BoardBody/RowDistance_%d" % i for i in range(10)],
            "rank": C + "/levelSelection/LevelBoard/BoardBody/BoardRank", "rival": C + "/levelSelection/LevelBoard/BoardBody/BoardRival",
            "body": C + "/levelSelection/LevelBoard/BoardBody", "offline": C + "/levelSelection/LevelBoard/BoardOffline"}},
    ])
    return {"objects": [sound_manager(), sel,
                        dict(node("MenuCam", [{"type": "Camera", "fields": {"clear": "color", "clearColor": [0.08, 0.1, 0.15, 1]}},
                                              {"type": "AudioListener"}]), tag="MainCamera"),
                        # A textured panel behind the buttons (tools/gen_menu_backdrop.py).
                        {"name": "Backdrop", "template": "PanelBackdrop"},
                        ui]}


def write(name, scene):
    path = os.path.join(SCENES, name + ".scene.json")
    with open(path, "w") as f:
        json.dump(scene, f, indent=1)
        f.write("\n")
    print(path)


if __name__ == "__main__":
    write("MainMenu", main_menu())
    write("LevelSelection", level_selection())
