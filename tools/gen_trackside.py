#!/usr/bin/env python3
"""Writes the scenery around the ride's circuit as templates under Assets/Prefabs/.

    tools/gen_trackside.py            # reads Assets/Scenes/GamePlay.scene.json, writes the templates

The circuit is read from the ride scene's road pieces (Track/Road/road_NN), so the scenery
follows the road if it changes. Written (all deterministic, seeded):
  TreeRound, TreeConifer   one tree each: trunk and crown in one small inline mesh, coloured per
                           vertex rather than textured so the trees of an area merge into one draw
  Trackside                the rest, one template the ride scene names once:
    Horizon      a tree line just outside the field's fence and hills behind it, so the far edge
                 of the ground is never a straight line against the sky
    Trees        clumps of trees along the circuit, kept clear of the road
    Boards       advertising boards along the main straight
                 (boards, marker posts, straw bales and the pit wall are solid: the bike can reach them)
    Markers      distance boards before the north hairpin
    Surface      the asphalt, its edge lines and red and white kerbs along both edges of every
                 bend, as ribbons following the road pieces with the texture running on by
                 arc length (the pieces themselves are only the circuit's outline)
    RunOff       gravel beds on the outside of the two hairpins, straw bales along their edge
    Marshals     marshal posts (hut, roof, flag) at the hairpins and the S-bend
    Pits         a pit building with garages beside the start, seats on the grandstand opposite
Scenery far from the road gets a draw distance, which the renderer shortens on software GL.
"""
import json
import math
import os
import random
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCENE = os.path.join(ROOT, "Assets", "Scenes", "GamePlay.scene.json")
PREFABS = os.path.join(ROOT, "Assets", "Prefabs")

FIELD = (-250.0, 350.0, -300.0, 600.0)  # x0, x1, z0, z1: the fence's inner faces
ROAD_HALF = 4.5                          # m
SCENERY_DISTANCE = 260                   # m, draw distance of trees and boards
# Ground kept free of trees (x0, x1, z0, z1): the pits, the grandstand, the gravel beds.
KEEP_OUT = [(10, 34, -20, 40), (-26, -6, -24, 14), (-30, 130, 355, 440), (-30, 130, -140, -55)]


def r4(v):
    return round(v, 4)


def vec(*v):
    return [r4(x) for x in v]


def renderer(mesh=None, color=(1, 1, 1), texture=None, tile=None, shadows=True, distance=0, geometry=None):
    fields = {}
    if geometry is not None:
        fields["geometry"] = geometry
    else:
        fields["mesh"] = mesh
    fields["color"] = vec(*color)
    if texture:
        fields["texture"] = texture
        if tile:
            fields["textureTile"] = vec(*tile)
    if not shadows:
        fields["castShadows"] = False
    if distance:
        fields["drawDistance"] = distance
    return {"type": "MeshRenderer", "fields": fields}


def node(name, position=None, rotation=None, scale=None, components=None, children=None, template=None):
    n = {"name": name}
    if template:
        n["template"] = template
    if position is not None:
        n["position"] = vec(*position)
    if rotation is not None:
        n["rotation"] = vec(*rotation)
    if scale is not None:
        n["scale"] = vec(*scale)
    if components:
        n["components"] = components
    if children:
        n["children"] = children
    return n


def box_collider(size=(1, 1, 1), center=(0, 0, 0)):
    """A solid box in the node's own (scaled) units: scenery the bike can ride into stops it."""
    fields = {"size": vec(*size)}
    if any(center):
        fields["center"] = vec(*center)
    return {"type": "BoxCollider", "fields": fields}


def find(nodes, name):
    for n in nodes:
        if n.get("name") == name:
            return n
        found = find(n.get("children", []), name)
        if found:
            return found
    return None


# ---- the circuit -------------------------------------------------------------------------------

class Piece:
    """A straight block of road: centre, heading (degrees, 0 = +z, turning towards +x), length."""

    def __init__(self, n):
        self.x, self.z = n["position"][0], n["position"][2]
        self.heading = n.get("rotation", [0, 0, 0])[1]
        self.length = n["scale"][2]
        h = math.radians(self.heading)
        self.forward = (math.sin(h), math.cos(h))
        self.right = (math.cos(h), -math.sin(h))

    def at(self, along, across):
        """World (x, z) `along` m from the centre and `across` m to the right."""
        return (self.x + self.forward[0] * along + self.right[0] * across,
                self.z + self.forward[1] * along + self.right[1] * across)


def road_pieces():
    with open(SCENE) as f:
        scene = json.load(f)
    road = find(scene["objects"], "Road")
    if road is None:
        sys.exit(f"gen_trackside: {SCENE} has no Road object")
    pieces = [Piece(n) for n in road["children"] if n["name"].startswith("road_")]
    if not pieces:
        sys.exit(f"gen_trackside: {SCENE}: Road has no road_NN pieces")
    return pieces


def distance_to_road(pieces, x, z):
    best = 1e9
    for p in pieces:
        dx, dz = x - p.x, z - p.z
        along = dx * p.forward[0] + dz * p.forward[1]
        across = dx * p.right[0] + dz * p.right[1]
        a = max(abs(along) - p.length / 2, 0)
        best = min(best, math.hypot(a, max(abs(across) - ROAD_HALF, 0)))
    return best


# ---- meshes ------------------------------------------------------------------------------------

def prism(radius0, radius1, height, sides, rng, wobble=0.0, y0=0.0):
    """A tapering prism as vertices, normals and indices (sides only; the top closes if radius1 is 0)."""
    verts, normals, idx = [], [], []
    for s in range(sides + 1):
        a = 2 * math.pi * s / sides
        ca, sa = math.cos(a), math.sin(a)
        slope = (radius0 - radius1) / height
        n = [ca, slope, sa]
        ln = math.sqrt(ca * ca + slope * slope + sa * sa)
        w = 1 + (rng.uniform(-wobble, wobble) if s < sides else 0)
        for r, y in ((radius0 * w, y0), (radius1 * w, y0 + height)):
            verts.append(vec(ca * r, y, sa * r))
            normals.append(vec(*(c / ln for c in n)))
    for s in range(sides):
        a, b, c, d = 2 * s, 2 * s + 1, 2 * s + 2, 2 * s + 3
        idx += [a, b, d, a, d, c]
    return verts, normals, idx


def blob(radius, height, rng, rings=4, sides=8):
    """A lumpy round crown: a sphere squashed to `height`, its vertices pushed in and out."""
    verts, normals, idx = [], [], []
    bumps = [[1 + rng.uniform(-0.16, 0.16) for _ in range(sides)] for _ in range(rings + 1)]
    for r in range(rings + 1):
        phi = math.pi * r / rings
        for s in range(sides + 1):
            th = 2 * math.pi * s / sides
            k = 1.0 if r in (0, rings) else bumps[r][s % sides]
            n = (math.sin(phi) * math.cos(th), -math.cos(phi), math.sin(phi) * math.sin(th))
            verts.append(vec(n[0] * radius * k, (n[1] + 1) * height / 2 * k, n[2] * radius * k))
            normals.append(vec(*n))
    row = sides + 1
    for r in range(rings):
        for s in range(sides):
            a, b = r * row + s, r * row + s + 1
            c, d = a + row, b + row
            idx += [a, c, d, a, d, b]
    # Leaves in clumps of lighter and darker green, lighter towards the top.
    colors = [vec(*(c * (0.8 + 0.35 * rng.random() + 0.1 * v[1] / height) for c in (0.24, 0.46, 0.18))) for v in verts]
    return {"vertices": verts, "normals": normals, "colors": colors, "indices": idx}


def merge(parts):
    """One mesh of several {vertices, normals, colors, indices} parts, each with a colour for
    vertices that have none, moved up by its y offset."""
    out = {"vertices": [], "normals": [], "colors": [], "indices": []}
    for mesh, color, dy in parts:
        base = len(out["vertices"])
        out["vertices"] += [vec(v[0], v[1] + dy, v[2]) for v in mesh["vertices"]]
        out["normals"] += mesh["normals"]
        out["colors"] += mesh.get("colors") or [vec(*color)] * len(mesh["vertices"])
        out["indices"] += [base + i for i in mesh["indices"]]
    return out


def tree_templates():
    """Each tree is one mesh (trunk and crown), so a tree costs one renderer."""
    rng = random.Random(7)
    tv, tn, ti = prism(0.22, 0.14, 3.2, 6, rng)
    trunk = {"vertices": tv, "normals": tn, "indices": ti}
    round_mesh = merge([(trunk, (0.42, 0.30, 0.19), 0), (blob(2.2, 4.2, rng), None, 2.2)])
    round_tree = node("TreeRound", components=[renderer(geometry=round_mesh, distance=SCENERY_DISTANCE)])
    # A conifer: three cones stacked, each wider than the one above.
    verts, normals, idx = [], [], []
    for r, h, y in ((2.0, 3.2, 1.2), (1.6, 2.8, 2.9), (1.1, 2.4, 4.5)):
        v, n, i = prism(r, 0.0, h, 9, rng, wobble=0.12, y0=y)
        base = len(verts)
        verts += v
        normals += n
        idx += [base + j for j in i]
    colors = [vec(*(c * (0.75 + 0.4 * rng.random()) for c in (0.15, 0.34, 0.16))) for _ in verts]
    needles = {"vertices": verts, "normals": normals, "colors": colors, "indices": idx}
    cv, cn, ci = prism(0.18, 0.12, 1.6, 6, rng)
    conifer_mesh = merge([({"vertices": cv, "normals": cn, "indices": ci}, (0.40, 0.29, 0.19), 0), (needles, None, 0)])
    conifer_tree = node("TreeConifer", components=[renderer(geometry=conifer_mesh, distance=SCENERY_DISTANCE)])
    return round_tree, conifer_tree


# ---- the horizon -------------------------------------------------------------------------------

def ring_point(angle, offset):
    """Where a ray from the field's centre at `angle` meets the fence's rectangle grown by `offset`
    with corners rounded by the same amount."""
    x0, x1, z0, z1 = FIELD
    cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
    hx, hz = (x1 - x0) / 2, (z1 - z0) / 2
    dx, dz = math.cos(angle), math.sin(angle)

    def sdf(t):
        qx, qz = abs(dx * t) - hx, abs(dz * t) - hz
        return math.hypot(max(qx, 0), max(qz, 0)) + min(max(qx, qz), 0) - offset

    lo, hi = 0.0, 4000.0
    for _ in range(60):
        mid = (lo + hi) / 2
        if sdf(mid) > 0:
            hi = mid
        else:
            lo = mid
    return cx + dx * lo, cz + dz * lo


def band(name, segments, offset, height, colors, depth, seed, texture=None, tile=None):
    """A closed band of ground rising from the field's edge to a ragged top, facing the field."""
    rng = random.Random(seed)
    verts, cols, idx = [], [], []
    phase = [rng.uniform(0, 2 * math.pi) for _ in range(4)]
    for s in range(segments + 1):
        a = 2 * math.pi * (s % segments) / segments
        x, z = ring_point(a, offset)
        bx, bz = ring_point(a, offset + depth)
        top = height(a, phase, rng if s < segments else random.Random(seed))
        shade = 0.85 + 0.3 * rng.random()
        c_low, c_top = colors
        verts += [vec(x, -1.0, z), vec(bx, top, bz)]
        cols += [vec(*(c * shade for c in c_low)), vec(*(c * shade for c in c_top))]
    for s in range(segments):
        a, b, c, d = 2 * s, 2 * s + 1, 2 * s + 2, 2 * s + 3
        idx += [a, c, d, a, d, b]
    geometry = {"vertices": verts, "colors": cols, "indices": idx}
    fields = renderer(geometry=geometry, texture=texture, tile=tile, shadows=False)
    fields["fields"]["receiveShadows"] = False
    return node(name, components=[fields])


def horizon():
    def tree_tops(a, phase, rng):
        # Crowns a few metres across: a ragged line of treetops 9-17 m up.
        return 10 + 3 * math.sin(a * 7 + phase[0]) + 2.5 * abs(math.sin(a * 160 + phase[1])) + rng.uniform(0, 2.5)

    def hills(a, phase, rng):
        return (48 + 22 * math.sin(a * 3 + phase[0]) + 14 * math.sin(a * 7 + phase[1]) + 6 * math.sin(a * 17 + phase[2])
                + rng.uniform(0, 3))

    return node("Horizon", children=[
        band("hills", 160, 55, hills, ((0.36, 0.50, 0.34), (0.46, 0.58, 0.48)), 20, 3),
        band("tree_line", 480, 6, tree_tops, ((0.16, 0.30, 0.13), (0.22, 0.40, 0.18)), 8, 4, texture="leaves",
             tile=(6, 6)),
    ])


# ---- along the circuit -------------------------------------------------------------------------

def trees(pieces, rng):
    """Clumps of trees scattered over the field, none closer than 11 m to the road."""
    out = []
    x0, x1, z0, z1 = FIELD
    clumps = [(rng.uniform(x0 + 20, x1 - 20), rng.uniform(z0 + 20, z1 - 20)) for _ in range(20)]
    # Rows that frame the straights, so trees pass by close on every lap.
    for z in range(-40, 360, 36):
        clumps.append((-30 + rng.uniform(-4, 4), z + rng.uniform(-6, 6)))
        clumps.append((135 + rng.uniform(-4, 4), z + rng.uniform(-6, 6)))
    n = 0
    for cx, cz in clumps:
        for _ in range(rng.randint(2, 5)):
            x, z = cx + rng.gauss(0, 7), cz + rng.gauss(0, 7)
            if not (x0 + 8 < x < x1 - 8 and z0 + 8 < z < z1 - 8):
                continue
            if distance_to_road(pieces, x, z) < 11:
                continue
            if any(a < x < b and c < z < d for a, b, c, d in KEEP_OUT):
                continue
            s = rng.uniform(0.8, 1.35)
            kind = "TreeConifer" if rng.random() < 0.4 else "TreeRound"
            out.append(node(f"tree_{n:03d}", template=kind, position=(x, 0, z), rotation=(0, rng.uniform(0, 360), 0),
                            scale=(s, s * rng.uniform(0.9, 1.2), s)))
            n += 1
    return node("Trees", children=out)


def boards():
    """Advertising boards along both sides of the main straight, with gaps between them."""
    out = []
    for side, x in (("l", -7.2), ("r", 7.2)):
        for k, z in enumerate(range(-56, 352, 12)):
            if -24 < z < -6:
                continue  # the start gantry
            out.append(node(f"board_{side}_{k:02d}", position=(x, 0.55, z + 4), rotation=(0, 90 if side == "l" else -90, 0),
                            scale=(8, 1.1, 0.12),
                            # The solid part reaches 0.6 m back from the face, so a bike at speed
                            # cannot pass through the thin board in one physics step.
                            components=[renderer("cube", texture="banner", tile=(8, 1.1), distance=SCENERY_DISTANCE),
                                        box_collider((1, 1, 5), (0, 0, -2))]))
    return node("Boards", children=out)


def markers():
    """Distance boards (3, 2, 1 stripes) on the right before the north hairpin's braking point."""
    out = []
    for k, metres in enumerate((150, 100, 50)):
        z = 360 - metres
        out.append(node(f"marker_{metres}", position=(9.0, 0, z), children=[
            node("post", position=(0, 1.0, 0), scale=(0.12, 2.0, 0.12), components=[renderer("cube", (0.9, 0.9, 0.9)), box_collider()]),
            node("board", position=(0, 1.9, 0), scale=(1.2, 0.9, 0.06),
                 components=[renderer("cube", (0.95, 0.95, 0.95), distance=SCENERY_DISTANCE)]),
        ] + [node(f"stripe_{i}", position=(0, 1.65 + 0.22 * i, -0.04), scale=(1.0, 0.1, 0.02),
                  components=[renderer("cube", (0.1, 0.1, 0.1), shadows=False, distance=SCENERY_DISTANCE)])
             for i in range(3 - k)]))
    return node("Markers", children=out)


# ---- the road's surface --------------------------------------------------------------------------

ROAD_Y, LINE_Y, KERB_Y = 0.012, 0.019, 0.026  # m: tops of asphalt, paint and kerbs, all under the bike's shadow
BEND = 12                                      # m: road pieces shorter than this are part of a bend


def centre_line(pieces):
    """Stations along the circuit's middle as (x, z, is_bend): the joints between pieces, and the
    middle of every bend piece, so a bend turns in steps of half a piece."""
    n = len(pieces)
    joints = []
    for i in range(n):
        a, b = pieces[i], pieces[(i + 1) % n]
        e, s = a.at(a.length / 2, 0), b.at(-b.length / 2, 0)
        joints.append(((e[0] + s[0]) / 2, (e[1] + s[1]) / 2))
    out = []
    for i, p in enumerate(pieces):
        bend = p.length < BEND
        if bend:
            out.append((p.x, p.z, True))
        # A joint is in a bend when the piece before it or after it is.
        out.append((*joints[i], bend or pieces[(i + 1) % n].length < BEND))
    # Long straights in steps of at most 20 m, so no triangle of the road reaches from under the
    # bike to the far end of the straight (lit and fogged at its corners).
    fine = []
    for k, (x, z, bend) in enumerate(out):
        px, pz, _ = out[k - 1]
        steps = max(1, math.ceil(math.hypot(x - px, z - pz) / 20))
        fine += [(px + (x - px) * j / steps, pz + (z - pz) * j / steps, False) for j in range(1, steps)]
        fine.append((x, z, bend))
    return fine


def frames(stations):
    """Each station with its arc length from the first and its unit right vector."""
    n = len(stations)
    out, s = [], 0.0
    for k, (x, z, bend) in enumerate(stations):
        if k:
            s += math.hypot(x - stations[k - 1][0], z - stations[k - 1][1])
        px, pz = stations[k - 1][:2]
        nx, nz = stations[(k + 1) % n][:2]
        tx, tz = nx - px, nz - pz
        ln = math.hypot(tx, tz)
        out.append((x, z, s, tz / ln, -tx / ln, bend))
    return out


def strip(runs, across0, across1, y, tile_along, u_flip=False):
    """A flat ribbon between `across0` and `across1` m right of the middle over each run of
    stations, its texture running on by arc length so no repeat restarts where pieces meet;
    u goes 0..1 across the ribbon (mirrored with `u_flip`)."""
    verts, uvs, idx = [], [], []
    for run in runs:
        base = len(verts)
        for x, z, s, rx, rz, _ in run:
            for across, u in ((across0, 0), (across1, 1)):
                verts.append(vec(x + rx * across, y, z + rz * across))
                uvs.append(vec(1 - u if u_flip else u, s / tile_along))
        for k in range(len(run) - 1):
            a = base + 2 * k
            idx += [a, a + 2, a + 3, a, a + 3, a + 1]
    return {"vertices": verts, "normals": [[0, 1, 0]] * len(verts), "uvs": uvs, "indices": idx}


def surface(pieces):
    """The asphalt, its edge lines and the bends' kerbs as continuous ribbons along the road
    pieces: a stretched block per piece would restart its texture at every joint and leave
    wedges where the pieces of a bend fan out."""
    st = frames(centre_line(pieces))
    x, z, _, rx, rz, bend = st[0]
    loop = st + [(x, z, st[-1][2] + math.hypot(x - st[-1][0], z - st[-1][1]), rx, rz, bend)]
    # Kerbs along each run of bend stations (the circuit starts on a straight).
    bends, run = [], []
    for f in st:
        if f[5]:
            run.append(f)
        elif run:
            bends.append(run)
            run = []
    if run:
        bends.append(run)
    kerb_w = 0.9
    road = strip([loop], -ROAD_HALF, ROAD_HALF, ROAD_Y, 24)
    lines = merge_flat([strip([loop], -4.29, -4.11, LINE_Y, 4), strip([loop], 4.11, 4.29, LINE_Y, 4)])
    kerbs = merge_flat([strip(bends, -ROAD_HALF - kerb_w, -ROAD_HALF, KERB_Y, 2),
                        strip(bends, ROAD_HALF, ROAD_HALF + kerb_w, KERB_Y, 2)])

    def part(name, geometry, texture):
        r = renderer(geometry=geometry, texture=texture, shadows=False)
        return node(name, components=[r])

    return node("Surface", children=[part("asphalt", road, "asphalt"), part("lines", lines, "paint"),
                                     part("kerbs", kerbs, "kerb")])


def merge_flat(meshes):
    out = {"vertices": [], "normals": [], "uvs": [], "indices": []}
    for m in meshes:
        base = len(out["vertices"])
        for k in ("vertices", "normals", "uvs"):
            out[k] += m[k]
        out["indices"] += [base + i for i in m["indices"]]
    return out


def run_off(centre, facing, name):
    """A gravel bed around the outside of a hairpin: half a ring from 58 to 76 m, facing `facing` (+1 north)."""
    cx, cz = centre
    rng = random.Random(int(cz))
    verts, normals, colors, idx = [], [], [], []
    steps, rings = 24, (58.0, 61.0, 66.0, 71.0, 76.0)
    for s in range(steps + 1):
        a = math.pi * s / steps
        for r in rings:
            verts.append(vec(cx + math.cos(a) * r, 0.01, cz + facing * math.sin(a) * r))
            normals.append([0, 1, 0])
            # Raked patches of lighter and darker stones, darker where the bed meets the grass.
            edge = 0.86 if r in (rings[0], rings[-1]) else 1.0
            colors.append(vec(*[edge * rng.uniform(0.82, 1.08)] * 3))
    n = len(rings)
    for s in range(steps):
        for k in range(n - 1):
            a, b, c, d = s * n + k, s * n + k + 1, (s + 1) * n + k, (s + 1) * n + k + 1
            idx += [a, b, d, a, d, c] if facing > 0 else [a, d, b, a, c, d]
    geometry = {"vertices": verts, "normals": normals, "colors": colors, "indices": idx}
    # Straw bales lying end to end along the bed's outer edge, where a rider who runs wide stops.
    bales = []
    for k in range(9):
        a = math.pi * (k + 0.5) / 9
        tx, tz = -math.sin(a), facing * math.cos(a)
        bales.append(node(f"bale_{k}", position=(cx + math.cos(a) * 77.5, 0.6, cz + facing * math.sin(a) * 77.5),
                          rotation=(0, math.degrees(math.atan2(tz, -tx)), 90), scale=(1.2, 1.4, 1.2),
                          components=[renderer("cylinder", (0.85, 0.75, 0.35), distance=SCENERY_DISTANCE), box_collider()]))
    return node(name, components=[renderer(geometry=geometry, texture="gravel", tile=(4, 4), shadows=False)],
                children=bales)


def marshal_post(name, x, z, heading):
    return node(name, position=(x, 0, z), rotation=(0, heading, 0), children=[
        node("hut", position=(0, 1.1, 0), scale=(2.0, 2.2, 2.0), components=[renderer("cube", (1, 1, 1), "concrete", (4, 4))]),
        node("roof", position=(0, 2.3, 0), scale=(2.5, 0.2, 2.5), components=[renderer("cube", (0.95, 0.45, 0.08))]),
        node("window", position=(-1.01, 1.4, 0), scale=(0.05, 0.7, 1.4), components=[renderer("cube", (0.15, 0.2, 0.26))]),
        node("pole", position=(0.9, 2.9, 0.9), scale=(0.06, 1.6, 0.06), components=[renderer("cube", (0.85, 0.85, 0.85))]),
        node("flag", position=(0.9, 3.4, 1.3), scale=(0.02, 0.5, 0.75),
             components=[renderer("cube", (1.0, 0.85, 0.1), shadows=False)]),
    ])


def marshals():
    posts = [((-12, 340), 90), ((-12, -40), 90), ((50, 442), 180), ((50, -142), 0), ((124, 200), -90), ((112, 340), -90)]
    return node("Marshals", children=[marshal_post(f"post_{i}", x, z, h) for i, ((x, z), h) in enumerate(posts)])


def pits():
    """A pit building beside the start straight, opposite the grandstand: garages below, a glazed
    control room above, a pit wall in front; and the grandstand's seats."""
    kids = [
        node("building", position=(24, 2.5, 10), scale=(10, 5, 48), components=[renderer("cube", (1, 1, 1), "concrete", (4, 4))]),
        node("upper", position=(23, 6.0, 10), scale=(8, 2, 46), components=[renderer("cube", (0.92, 0.94, 0.96), "concrete", (4, 4))]),
        node("glass", position=(18.95, 6.0, 10), scale=(0.1, 1.4, 44), components=[renderer("cube", (0.2, 0.3, 0.4))]),
        node("roof", position=(23, 7.1, 10), scale=(11, 0.2, 50), components=[renderer("cube", (0.75, 0.12, 0.1))]),
        node("wall", position=(12.5, 0.5, 10), scale=(0.4, 1.0, 60),
             components=[renderer("cube", (1, 1, 1), "concrete", (4, 4)), box_collider()]),
        node("apron", position=(15.5, 0.006, 10), scale=(7, 0.012, 60),
             components=[renderer("cube", (0.9, 0.9, 0.9), "asphalt", (7, 24), shadows=False)]),
    ]
    # Rows of blue seats up the grandstand's slope across the road (the ride scene's
    # Track/Scenery/grandstand: a ramp rising from x -13 at the ground to x -19, 4 m up).
    for k in range(7):
        t = (k + 0.5) / 7
        kids.append(node(f"seats_{k}", position=(-13.2 - 6 * t, 4 * t + 0.12, -5), scale=(0.5, 0.36, 28.5),
                         components=[renderer("cube", (0.16, 0.34, 0.74), shadows=False)]))
    for g in range(6):
        kids.append(node(f"garage_{g}", position=(18.97, 1.6, -12.5 + g * 9), scale=(0.08, 3.0, 6.5),
                         components=[renderer("cube", (0.18, 0.19, 0.21))]))
    return node("Pits", children=kids)


def drop_road_blocks():
    """The road pieces stay in the ride scene as the circuit's outline (this tool and the
    scenery test read them); Surface draws them, so they lose their own renderers, and the
    painted lines on them go. So do the field's loose straw bales, which lay on the hairpins'
    racing line: the gravel beds have their own now."""
    with open(SCENE) as f:
        text = f.read()
    scene = json.loads(text)
    road = find(scene["objects"], "Road")
    kids = [n for n in road["children"] if not n["name"].startswith("line_")]
    changed = len(kids) != len(road["children"])
    for n in kids:
        if n["name"].startswith("road_") and "components" in n:
            del n["components"]
            changed = True
    field = find(scene["objects"], "Scenery")
    loose = [n for n in field["children"] if not n["name"].startswith("hay_")]
    changed = changed or len(loose) != len(field["children"])
    field["children"] = loose
    if changed:
        road["children"] = kids
        with open(SCENE, "w") as f:
            f.write(json.dumps(scene, indent=1) + "\n")
        print(f"wrote {SCENE}")


def main():
    pieces = road_pieces()
    drop_road_blocks()
    rng = random.Random(2024)
    round_tree, conifer_tree = tree_templates()
    trackside = node("Trackside", children=[
        horizon(),
        trees(pieces, rng),
        boards(),
        markers(),
        surface(pieces),
        node("RunOff", children=[run_off((50, 360), 1, "north"), run_off((50, -60), -1, "south")]),
        marshals(),
        pits(),
    ])
    for name, root in (("TreeRound", round_tree), ("TreeConifer", conifer_tree), ("Trackside", trackside)):
        path = os.path.join(PREFABS, f"{name}.prefab.json")
        text = json.dumps({"objects": [root]}, indent=1)
        # Lists of numbers on one line each: the inline meshes stay readable and small.
        text = re.sub(r"\[\s+([-0-9.e, \n]+?)\s+\]", lambda m: "[" + " ".join(m.group(1).split()) + "]", text)
        with open(path, "w") as f:
            f.write(text + "\n")
        print(f"wrote {path}")


if __name__ == "__main__":
    main()
