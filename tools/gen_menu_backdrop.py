#!/usr/bin/env python3
"""Writes the menus' backdrops under Assets/Prefabs/. MenuBackdrop: a workshop around the
garage's podium (textured floor, back wall with roller doors, a banner, light strips, tyre
stacks and a tool cabinet), a fill and a rim light so the bike on show is lit from three sides,
and a textured panel under the menu column's camera so the column is not a flat colour.

    tools/gen_menu_backdrop.py

PanelBackdrop: the same textured panel behind level selection's buttons.

The menu scenes (tools/menu_scenes.py) name each once, e.g. {"name": "Backdrop", "template": "MenuBackdrop"}. The menu
camera sits at (0, 1.45, -5) looking at the podium at the origin; the column camera looks
straight down from (0, -100, 0).
"""
import json
import os
import re

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PREFABS = os.path.join(ROOT, "Assets", "Prefabs")


def r4(v):
    return round(v, 4)


def vec(*v):
    return [r4(x) for x in v]


def piece(name, mesh, position, scale, color=(1, 1, 1), texture=None, tile=None, rotation=None, shadows=True):
    fields = {"mesh": mesh, "color": vec(*color)}
    if texture:
        fields["texture"] = texture
        fields["textureTile"] = vec(*tile)
    if not shadows:
        fields["castShadows"] = False
    n = {"name": name, "position": vec(*position)}
    if rotation:
        n["rotation"] = vec(*rotation)
    n["scale"] = vec(*scale)
    n["components"] = [{"type": "MeshRenderer", "fields": fields}]
    return n


def light(name, rotation, color, intensity):
    return {"name": name, "rotation": vec(*rotation),
            "components": [{"type": "Light", "fields": {"color": vec(*color), "intensity": intensity, "shadows": False}}]}


def tyre_stack(name, x, z, count):
    kids = [piece(f"tyre_{i}", "cylinder", (0, 0.14 + 0.27 * i, 0), (0.72, 0.13, 0.72), (0.09, 0.09, 0.1)) for i in range(count)]
    return {"name": name, "position": vec(x, 0, z), "children": kids}


def main():
    wall_z = 9.0
    workshop = [
        piece("floor", "plane", (0, 0.004, 5), (26, 1, 20), (0.24, 0.25, 0.28), "concrete", (3, 3), shadows=False),
        piece("wall", "cube", (0, 3.0, wall_z), (26, 6.0, 0.3), (0.42, 0.42, 0.45), "concrete", (4, 4)),
        piece("skirting", "cube", (0, 0.5, wall_z - 0.17), (26, 1.0, 0.05), (0.16, 0.17, 0.2), shadows=False),
        piece("stripe", "cube", (0, 1.15, wall_z - 0.17), (26, 0.16, 0.05), (0.93, 0.36, 0.14), shadows=False),
        piece("banner", "cube", (-0.8, 2.5, wall_z - 0.2), (5.6, 0.7, 0.06), (0.9, 0.9, 0.9), "banner", (5.6, 0.7), shadows=False),
    ]
    # Roller doors either side of the banner: grey slats.
    for i, x in enumerate((-6.4, 5.0)):
        workshop.append(piece(f"door_{i}", "cube", (x, 1.9, wall_z - 0.18), (3.6, 3.4, 0.04), (0.36, 0.4, 0.48), "wood",
                              (3.6, 0.6), shadows=False))
        workshop.append(piece(f"door_frame_{i}", "cube", (x, 3.68, wall_z - 0.19), (3.9, 0.16, 0.06), (0.2, 0.22, 0.26),
                              shadows=False))
    # Light strips high on the wall, bright enough to read as lamps.
    for i, x in enumerate((-6.4, -2.1, 2.1, 6.4)):
        workshop.append(piece(f"lamp_{i}", "cube", (x, 3.75, wall_z - 0.2), (2.6, 0.12, 0.08), (1.6, 1.55, 1.4), shadows=False))
    workshop += [
        tyre_stack("tyres_l", -3.3, 3.2, 4),
        tyre_stack("tyres_r", 3.6, 4.2, 3),
        piece("cabinet", "cube", (2.6, 0.55, 5.6), (1.6, 1.1, 0.6), (0.75, 0.12, 0.1)),
        piece("cabinet_top", "cube", (2.6, 1.12, 5.6), (1.7, 0.04, 0.65), (0.6, 0.62, 0.66)),
        piece("drawers", "cube", (2.6, 0.55, 5.29), (1.4, 0.9, 0.02), (0.55, 0.08, 0.07), shadows=False),
        # A stone deck over the podium's top, a little wider so its rim shows.
        piece("podium_deck", "cylinder", (0, 0.233, 0), (3.7, 0.02, 3.7), (0.4, 0.42, 0.48), "concrete", (2, 2), shadows=False),
        piece("bench", "cube", (-2.8, 0.45, 5.8), (2.4, 0.9, 0.8), (1, 1, 1), "wood", (2, 1)),
    ]
    backdrop = {"name": "MenuBackdrop", "children": [
        {"name": "Workshop", "children": workshop},
        # The key light is the scene's sun; a cool fill from the front right and a warm rim from
        # behind pick the bike out of the backdrop.
        light("Fill", (20, -30, 0), (0.75, 0.85, 1.0), 0.35),
        light("Rim", (35, 150, 0), (1.0, 0.9, 0.75), 0.55),
        # Seen only by the column's camera, which looks straight down at it.
        piece("column_panel", "plane", (0, -102, 0), (4, 1, 4), (1, 1, 1), "menu_panel", (4, 4), shadows=False),
    ]}
    # Level selection has only a camera at the origin looking along +z and no lights: a panel
    # filling its view, bright enough under the ambient light alone to match the column.
    panel = piece("PanelBackdrop", "quad", (0, 0, 3), (7, 4, 1), (3.2, 3.2, 3.2), "menu_panel", (3, 3), shadows=False)
    for name, root in (("MenuBackdrop", backdrop), ("PanelBackdrop", panel)):
        text = json.dumps({"objects": [root]}, indent=1)
        text = re.sub(r"\[\s+([-0-9.e, \n]+?)\s+\]", lambda m: "[" + " ".join(m.group(1).split()) + "]", text)
        path = os.path.join(PREFABS, f"{name}.prefab.json")
        with open(path, "w") as f:
            f.write(text + "\n")
        print(f"wrote {path}")


if __name__ == "__main__":
    main()
