#!/usr/bin/env python3
"""Writes the rider's data: the animated model (Prefabs/Rider.prefab.json), the ragdoll that
replaces it in a crash (Prefabs/char_ragDoll.prefab.json), the clips and the animator
controller (Animations/). Model and ragdoll share one skeleton, so a pose copied from one to
the other lines up. Run from the repository root; the output is checked in."""
import json
import os

ROOT = os.path.join(os.path.dirname(__file__), "..", "Assets")

# Leathers and helmet.
RED = [0.66, 0.09, 0.08]
BLACK = [0.07, 0.07, 0.08]
WHITE = [0.93, 0.93, 0.94]
GREY = [0.45, 0.46, 0.5]
VISOR = [0.05, 0.07, 0.1]

# name, parent, local position (m), body mass (kg) or None, collider, joint
# Positions are of the bind pose: standing straight, arms down; clips give the riding pose.
BONES = [
    ("root", None, [0, -0.64, 0.17]),  # the model turns about its hips
    ("Hips", "root", [0, 0.64, -0.17]),
    ("Spine", "Hips", [0, 0.12, 0]),
    ("Chest", "Spine", [0, 0.20, 0]),
    ("Neck", "Chest", [0, 0.22, 0]),
    ("Head", "Neck", [0, 0.09, 0]),
]
for side, sx in (("l", -1), ("r", 1)):
    BONES += [
        (side + "Shoulder", "Chest", [sx * 0.06, 0.15, 0]),
        (side + "Arm", side + "Shoulder", [sx * 0.13, 0, 0]),
        (side + "Forearm", side + "Arm", [0, -0.33, 0]),
        (side + "Hand", side + "Forearm", [0, -0.31, 0]),
    ]
for side, sx in (("l", -1), ("r", 1)):
    BONES += [
        (side + "UpperLeg", "Hips", [sx * 0.10, -0.04, 0]),
        (side + "Leg", side + "UpperLeg", [0, -0.42, 0]),
        (side + "Foot", side + "Leg", [0, -0.42, 0]),
    ]

PARENT = {b[0]: b[1] for b in BONES}


def path(name):
    parts = []
    while name:
        parts.append(name)
        name = PARENT[name]
    return "/".join(reversed(parts))


def mesh(name, kind, pos, scale, color, rot=None):
    n = {"name": name, "position": pos, "scale": scale,
         "components": [{"type": "MeshRenderer", "fields": {"mesh": kind, "color": color}}]}
    if rot:
        n["rotation"] = rot
    return n


# Shaded segments per bone (capsules are 2 units long along y and 1 across before scaling).
MESHES = {
    "Hips": [mesh("pelvis", "capsule", [0, 0.03, -0.01], [0.24, 0.17, 0.24], BLACK, [0, 0, 90])],
    "Spine": [mesh("belly", "capsule", [0, 0.10, 0], [0.29, 0.12, 0.22], RED)],
    "Chest": [mesh("chest", "capsule", [0, 0.09, 0], [0.37, 0.13, 0.25], RED),
              mesh("back_stripe", "cube", [0, 0.08, -0.115], [0.09, 0.26, 0.03], WHITE),
              mesh("chest_stripe", "cube", [0, 0.10, 0.118], [0.06, 0.2, 0.02], WHITE),
              mesh("shoulders", "capsule", [0, 0.16, 0], [0.15, 0.2, 0.15], RED, [0, 0, 90]),
              mesh("hump", "sphere", [0, 0.17, -0.1], [0.2, 0.16, 0.12], RED)],
    "Neck": [mesh("collar", "cylinder", [0, 0.04, 0], [0.1, 0.05, 0.1], BLACK)],
    "Head": [mesh("helmet", "sphere", [0, 0.07, 0.0], [0.29, 0.29, 0.31], WHITE),
             mesh("helmet_stripe", "sphere", [0, 0.072, 0.0], [0.07, 0.295, 0.315], RED),
             mesh("visor", "sphere", [0, 0.08, 0.075], [0.23, 0.11, 0.17], VISOR),
             mesh("chin_bar", "sphere", [0, -0.01, 0.075], [0.21, 0.12, 0.17], WHITE)],
}
for s in "lr":
    MESHES[s + "Arm"] = [mesh("upper_arm", "capsule", [0, -0.16, 0], [0.115, 0.175, 0.115], RED)]
    MESHES[s + "Forearm"] = [mesh("forearm", "capsule", [0, -0.15, 0], [0.095, 0.16, 0.095], RED),
                             mesh("cuff", "cylinder", [0, -0.285, 0], [0.1, 0.025, 0.1], BLACK)]
    MESHES[s + "Hand"] = [mesh("glove", "sphere", [0, 0, 0], [0.09, 0.085, 0.12], BLACK)]
    MESHES[s + "UpperLeg"] = [mesh("thigh", "capsule", [0, -0.21, 0], [0.165, 0.23, 0.165], BLACK),
                              mesh("thigh_stripe", "capsule", [0.0, -0.21, 0.0], [0.17, 0.18, 0.06], RED, [0, 90, 0])]
    MESHES[s + "Leg"] = [mesh("shin", "capsule", [0, -0.2, 0], [0.125, 0.22, 0.125], BLACK),
                         mesh("knee_slider", "sphere", [0, 0, 0.06], [0.11, 0.11, 0.06], GREY)]
    MESHES[s + "Foot"] = [mesh("boot", "cube", [0, -0.03, 0.06], [0.11, 0.1, 0.25], BLACK),
                          mesh("boot_toe", "sphere", [0, -0.03, 0.18], [0.11, 0.1, 0.08], BLACK)]

# The ragdoll: a body per bone that the crash copies, with the collider it carries (bones without
# a body hang on the body above, colliders included), and the joint to the body above. Elbows
# and knees open a little past straight, shoulders and neck reach far: a limb lying straight on
# the ground or pressed under the body must not rest on its stop, where stop and ground fight.
BODIES = {
    "Hips": (12, [("CapsuleCollider", {"center": [0, 0.03, 0], "radius": 0.12, "height": 0.38, "direction": 0})], None),
    "Chest": (22, [("CapsuleCollider", {"center": [0, 0.09, 0], "radius": 0.13, "height": 0.42, "direction": 0})],
              ("ConeTwistJoint", "Hips", {"axis": [0, 1, 0], "swingLimit1": 30, "swingLimit2": 30, "twistLimit": 20})),
    "Head": (6, [("SphereCollider", {"center": [0, 0.07, 0], "radius": 0.155})],
             ("ConeTwistJoint", "Chest", {"axis": [0, 1, 0], "swingLimit1": 55, "swingLimit2": 55, "twistLimit": 45})),
}
EXTRA_COLLIDERS = {  # on bones without a body of their own
    "Spine": [("CapsuleCollider", {"center": [0, 0.1, 0], "radius": 0.11, "height": 0.32, "direction": 1})],
}
for s in "lr":
    BODIES[s + "Arm"] = (3, [("CapsuleCollider", {"center": [0, -0.16, 0], "radius": 0.055, "height": 0.32, "direction": 1})],
                         ("ConeTwistJoint", "Chest", {"axis": [0, -1, 0], "swingLimit1": 100, "swingLimit2": 100, "twistLimit": 40}))
    BODIES[s + "Forearm"] = (2, [("CapsuleCollider", {"center": [0, -0.18, 0], "radius": 0.05, "height": 0.4, "direction": 1})],
                             ("HingeJoint", s + "Arm", {"axis": [1, 0, 0], "useLimits": True, "minAngle": -145, "maxAngle": 10}))
    BODIES[s + "UpperLeg"] = (10, [("CapsuleCollider", {"center": [0, -0.21, 0], "radius": 0.08, "height": 0.42, "direction": 1})],
                              ("ConeTwistJoint", "Hips", {"axis": [0, -1, 0], "swingLimit1": 100, "swingLimit2": 100, "twistLimit": 25}))
    BODIES[s + "Leg"] = (5, [("CapsuleCollider", {"center": [0, -0.22, 0], "radius": 0.06, "height": 0.42, "direction": 1})],
                         ("HingeJoint", s + "UpperLeg", {"axis": [1, 0, 0], "useLimits": True, "minAngle": -10, "maxAngle": 150}))
    EXTRA_COLLIDERS[s + "Foot"] = [("BoxCollider", {"center": [0, -0.03, 0.07], "size": [0.1, 0.1, 0.26]})]


# How the ragdoll comes to rest. Rigid contacts let a ball resting on the ground lift off and
# drop back every few steps, so the limbs never stop chattering: soft contacts (a sag of a
# millimetre or so) let it sit still. Much softer and a forearm pinned under the torso is
# pressed through the ground. Limbs pinned under the torso need the joints
# worked harder than the world's count to stay together. Once the whole doll is slower than the
# sleep speeds for 2 s it sleeps; the speeds are a ragdoll's, well above the hidden jitter. The
# drag (1/s, a few per cent off a 1 m drop's landing speed) stops a doll creeping down the ramp.
REST = {"drag": 0.8, "angularDrag": 6, "interpolate": True, "continuousRadius": 0.04, "canSleep": True,
        "sleepVelocity": 0.5, "sleepAngularVelocity": 2.0, "contactStiffness": 30000, "contactDamping": 3000}
JOINT_ITERATIONS = 30

# The ragdoll's bodies are on a layer of their own, which the bikes' layer does not touch.
RAGDOLL_LAYER = 9


# A capsule is built as a row of balls along its axis: ball contacts against large ground
# triangles stay exact where a capsule's can sink through.
def collider_parts(kind, fields):
    if kind != "CapsuleCollider":
        return [{"type": kind, "fields": dict(fields, friction=0.8, rollingFriction=0.03)}]
    r, h, axis = fields["radius"], fields["height"], fields["direction"]
    half = max(h / 2 - r, 0)
    n = max(2, int(round(2 * half / r)) + 1)
    out = []
    for i in range(n):
        c = list(fields["center"])
        c[axis] += -half + 2 * half * i / (n - 1)
        out.append({"type": "SphereCollider", "fields": {"center": [round(v, 4) for v in c], "radius": r, "friction": 0.8,
                                                         "rollingFriction": 0.03}})
    return out


def rigid_path(name):
    return "char_ragDoll/" + path(name)


def build(name, ragdoll):
    node = {"name": name, "position": next(b[2] for b in BONES if b[0] == name), "components": [], "children": []}
    if ragdoll:
        node["layer"] = RAGDOLL_LAYER
    if ragdoll and name in BODIES:
        mass, colliders, joint = BODIES[name]
        node["components"].append({"type": "RigidBody", "fields": dict(REST, mass=mass)})
        for kind, fields in colliders:
            for c in collider_parts(kind, fields):
                node["components"].append(c)
        if joint:
            kind, other, fields = joint
            node["components"].append({"type": kind, "fields": dict(fields, connectedBody=rigid_path(other),
                                                                     solverIterations=JOINT_ITERATIONS)})
    if ragdoll:
        for kind, fields in EXTRA_COLLIDERS.get(name, []):
            for c in collider_parts(kind, fields):
                node["components"].append(c)
    node["children"] = [dict(m) for m in MESHES.get(name, [])]
    node["children"] += [build(b[0], ragdoll) for b in BONES if b[1] == name]
    if not node["components"]:
        del node["components"]
    return node


def write(rel, data):
    with open(os.path.join(ROOT, rel), "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


# ---- clips: [pitch, yaw, roll] degrees per bone; only the eleven bones the ragdoll copies move
RIDE = {
    "Hips": [32, 0, 0], "Chest": [22, 0, 0], "Head": [-42, 0, 0],
    "lArm": [-72, 0, -6], "lForearm": [-35, 0, 0], "rArm": [-72, 0, 6], "rForearm": [-35, 0, 0],
    "lUpperLeg": [-72, 0, -9], "lLeg": [104, 0, 0], "rUpperLeg": [-72, 0, 9], "rLeg": [104, 0, 0],
}


def pose_clip(overrides, skip=("Chest",)):
    pose = dict(RIDE, **overrides)
    return {"length": 1.0, "loop": True,
            "bones": {path(b): {"rotation": [[0, r]]} for b, r in pose.items() if b not in skip}}


CLIPS = {
    "ride": ("RiderRide.clip.json", pose_clip({})),
    "lean_left": ("RiderLeanLeft.clip.json", pose_clip({"Hips": [32, 0, 9], "Head": [-42, 0, -11],
                                                        "lUpperLeg": [-72, 0, -4], "rUpperLeg": [-72, 0, 16]})),
    "lean_right": ("RiderLeanRight.clip.json", pose_clip({"Hips": [32, 0, -9], "Head": [-42, 0, 11],
                                                          "lUpperLeg": [-72, 0, -16], "rUpperLeg": [-72, 0, 4]})),
    "tuck": ("RiderTuck.clip.json", pose_clip({"Hips": [44, 0, 0], "Head": [-60, 0, 0]})),
    "sit_back": ("RiderSitBack.clip.json", pose_clip({"Hips": [16, 0, 0], "Head": [-28, 0, 0]})),
    "breathe": ("RiderBreathe.clip.json", {"length": 3.0, "loop": True, "bones": {path("Chest"): {
        "rotation": [[0, [22, 0, 0]], [1.5, [24.5, 0, 0]], [3.0, [22, 0, 0]]]}}}),
    "foot_down": ("RiderFootDown.clip.json", {"length": 1.0, "loop": True, "bones": {
        path("lUpperLeg"): {"rotation": [[0, [-14, 0, -20]]]}, path("lLeg"): {"rotation": [[0, [14, 0, 0]]]}}}),
    "paddle": ("RiderPaddle.clip.json", {"length": 1.0, "loop": True, "bones": {
        path("lUpperLeg"): {"rotation": [[0, [-50, 0, -16]], [0.5, [12, 0, -16]], [1.0, [-50, 0, -16]]]},
        path("lLeg"): {"rotation": [[0, [45, 0, 0]], [0.5, [8, 0, 0]], [1.0, [45, 0, 0]]]},
        path("rUpperLeg"): {"rotation": [[0, [12, 0, 16]], [0.5, [-50, 0, 16]], [1.0, [12, 0, 16]]]},
        path("rLeg"): {"rotation": [[0, [8, 0, 0]], [0.5, [45, 0, 0]], [1.0, [8, 0, 0]]]}}}),
}

CONTROLLER = {
    "parameters": ["lean", "moveAlong", "reverseSpeed"],
    "bones": [path(b[0]) for b in BONES if b[0] != "root"],
    "clips": {name: file for name, (file, _) in CLIPS.items()},
    "layers": [
        {"name": "Base", "weight": 1, "ik": True,
         "blend": {"x": "lean", "y": "moveAlong", "points": [
             {"at": [0, 0], "clip": "ride"}, {"at": [-1, 0], "clip": "lean_left"}, {"at": [1, 0], "clip": "lean_right"},
             {"at": [0, 1], "clip": "tuck"}, {"at": [0, -1], "clip": "sit_back"}]}},
        {"name": "Breathing", "weight": 1, "mask": [path("Chest")], "clip": "breathe"},
        {"name": "Reversing", "weight": 0, "mask": [path("lUpperLeg"), path("rUpperLeg")], "clip": "paddle"},
        {"name": "Standstill", "weight": 0, "mask": [path("lUpperLeg")], "clip": "foot_down"},
    ],
    "ik": {"leftHand": [path("lArm"), path("lForearm"), path("lHand")],
           "rightHand": [path("rArm"), path("rForearm"), path("rHand")],
           "head": path("Head")},
}

for name, (file, clip) in CLIPS.items():
    write("Animations/" + file, clip)
write("Animations/Rider.controller.json", CONTROLLER)

rider_root = build("root", False)
write("Prefabs/Rider.prefab.json", {"objects": [{
    "name": "Rider",
    "components": [
        {"type": "Animator", "fields": {"controller": "Rider.controller.json"}},
        {"type": "BikerAnim", "fields": {"ragDoll": {"template": "char_ragDoll"}}},
    ],
    "children": [rider_root]}]})
write("Prefabs/char_ragDoll.prefab.json", {"objects": [{"name": "char_ragDoll", "children": [build("root", True)]}]})
