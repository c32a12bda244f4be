#!/usr/bin/env python3
"""Builds the driving scene and its buses from the descriptions below.

Writes:
  assets/prefabs/BusModel1..3.json  the bare bus models (the showroom shows these)
  assets/prefabs/Bus1..3.json       the drivable buses: model + body, vehicle set-up, player parts
  assets/scenes/GamePlay.json       landscape, sun, skies, level manager, chase camera, play screen

Every bus model has its origin on the ground under the middle of the bus and faces +Z.
Run it again after changing anything here: python3 scripts/make_gameplay_scene.py
"""
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.join(HERE, "..", "assets")

LEVEL_COUNT = 20
BUS_COUNT = 3


def r3(v):
    return [round(float(x), 3) for x in v]


def box(name, pos, scale, color, emissive=None, mesh="box", rotation=None, shadows=True, pattern=None):
    mr = {"type": "MeshRenderer", "mesh": mesh, "color": color}
    if emissive:
        mr["emissive"] = emissive
    if pattern:
        mr["pattern"] = pattern
    if not shadows:
        mr["castShadows"] = False
    o = {"name": name, "position": r3(pos), "scale": r3(scale), "components": [mr]}
    if rotation:
        o["rotation"] = r3(rotation)
    return o


# ---- buses -----------------------------------------------------------------------------------

# Three liveries that read apart at a glance in the showroom: a yellow school-run bus, a red and
# white city bus, and a long blue coach on three axles.
LIVERIES = {
    1: {"body": "#F2B705", "roof": "#F6D25A", "stripe": "#1E1E1E", "skirt": "#2B2B2B", "length": 11.0,
        "axles": [3.6, -3.4], "rim": "#C9CDD2", "door": "#3A3A3A"},
    2: {"body": "#D7322B", "roof": "#F4F4F4", "stripe": "#F4F4F4", "skirt": "#6E1915", "length": 11.5,
        "axles": [3.9, -3.5], "rim": "#E6E6E6", "door": "#2A2F36"},
    3: {"body": "#1D5AA8", "roof": "#C7D0DA", "stripe": "#C7D0DA", "skirt": "#102F57", "length": 12.0,
        "axles": [4.3, -3.3, -4.6], "rim": "#D9DEE4", "door": "#1B2430"},
}
GLASS = "#1C2A36"
WHEEL_R = 0.5
WHEEL_X = 1.05


def wheel_names(n):
    axles = LIVERIES[n]["axles"]
    names = []
    for i, z in enumerate(axles):
        row = "F" if i == 0 else ("R" if len(axles) == 2 or i == len(axles) - 1 else "M")
        for side in ("L", "R"):
            names.append(("Wheel%s%s" % (row, side), side, z, i == 0))
    return names


def bus_model(n):
    L = LIVERIES[n]
    length = L["length"]
    half = length / 2
    parts = [
        # Lower body sits between the wheel tops; the window band and roof stack above it.
        box("Body", [0, 1.45, 0], [2.5, 1.9, length], L["body"]),
        box("Skirt", [0, 0.55, 0], [2.44, 0.3, length - 0.3], L["skirt"]),
        box("Stripe", [0, 1.25, 0], [2.52, 0.22, length - 0.2], L["stripe"]),
        box("WindowsLeft", [-1.255, 2.45, -0.2], [0.02, 0.85, length - 2.2], GLASS),
        box("WindowsRight", [1.255, 2.45, -0.6], [0.02, 0.85, length - 3.0], GLASS),
        box("UpperBody", [0, 2.45, 0], [2.46, 1.0, length - 0.05], L["body"]),
        box("Roof", [0, 3.05, 0], [2.4, 0.3, length - 0.3], L["roof"]),
        box("Windscreen", [0, 2.2, half + 0.01], [2.25, 1.25, 0.02], GLASS),
        box("RearWindow", [0, 2.45, -half - 0.01], [2.0, 0.8, 0.02], GLASS),
        box("Door", [1.255, 1.6, half - 1.4], [0.03, 2.4, 1.1], L["door"]),
        box("DestinationBoard", [0, 2.98, half + 0.02], [1.6, 0.22, 0.03], "#101010", emissive="#FF9A1F"),
        box("BumperFront", [0, 0.6, half + 0.1], [2.55, 0.35, 0.25], "#2A2A2A"),
        box("BumperRear", [0, 0.6, -half - 0.1], [2.55, 0.35, 0.25], "#2A2A2A"),
        box("HeadlampL", [-0.9, 0.95, half + 0.02], [0.45, 0.22, 0.04], "#FFF6D8", emissive="#8C8468"),
        box("HeadlampR", [0.9, 0.95, half + 0.02], [0.45, 0.22, 0.04], "#FFF6D8", emissive="#8C8468"),
        box("TailLampL", [-1.0, 1.0, -half - 0.02], [0.3, 0.4, 0.04], "#C01818", emissive="#601010"),
        box("TailLampR", [1.0, 1.0, -half - 0.02], [0.3, 0.4, 0.04], "#C01818", emissive="#601010"),
        box("MirrorL", [-1.42, 2.1, half - 0.3], [0.12, 0.35, 0.08], "#1E1E1E"),
        box("MirrorR", [1.42, 2.1, half - 0.3], [0.12, 0.35, 0.08], "#1E1E1E"),
    ]
    if n == 3:
        parts.append(box("RoofPod", [0, 3.12, -1.0], [1.6, 0.16, 3.5], "#AEB8C3"))
    for name, side, z, _ in wheel_names(n):
        x = -WHEEL_X if side == "L" else WHEEL_X
        wheel = box(name, [x, WHEEL_R, z], [2 * WHEEL_R, 0.36, 2 * WHEEL_R], "#151515", mesh="cylinder",
                    rotation=[0, 0, 90])
        # A bar across the rim so the wheel can be seen turning.
        wheel["children"] = [box("Hub", [0, 0, 0], [0.62, 1.04, 0.14], L["rim"])]
        parts.append(wheel)
    return {"name": "BusModel%d" % n, "children": parts}


# Driving set-ups: the first bus is heavy and gentle, the second quicker, the third the strongest
# with the most torque, top speed and grip.
SETUPS = {
    1: {"mass": 10500, "maxMotorTorque": 1350, "maxSpeed": 90, "gearRatios": [5.0, 3.2, 2.1, 1.4, 1.0],
        "brakeTorque": 8500, "maxSteerAngle": 34, "frictionSlip": 1.5},
    2: {"mass": 10000, "maxMotorTorque": 1750, "maxSpeed": 105, "gearRatios": [4.8, 3.1, 2.05, 1.4, 1.0],
        "brakeTorque": 9500, "maxSteerAngle": 35, "frictionSlip": 1.6},
    3: {"mass": 9500, "maxMotorTorque": 2300, "maxSpeed": 120, "gearRatios": [4.6, 3.0, 2.0, 1.35, 0.95],
        "brakeTorque": 11000, "maxSteerAngle": 36, "frictionSlip": 1.75},
}


def bus_prefab(n):
    L = LIVERIES[n]
    s = SETUPS[n]
    length = L["length"]
    wheels = []
    for name, side, z, front in wheel_names(n):
        wheels.append({"visual": name, "radius": WHEEL_R, "steer": front, "drive": not front,
                       "handbrake": not front})
    controller = {"type": "VehicleController", "wheels": wheels}
    controller.update({k: v for k, v in s.items() if k != "mass"})
    half = length / 2
    return {
        "name": "Bus%d" % n,
        "prefab": "prefabs/BusModel%d" % n,
        "components": [
            {"type": "RigidBody", "mass": s["mass"], "centerOfMass": [0, 1.0, 0], "angularDrag": 0.1},
            # The body box starts above the wheels' lowest point so only the rays touch the road.
            {"type": "BoxCollider", "center": [0, 1.85, 0], "size": r3([2.5, 2.7, length])},
            controller,
            {"type": "Player", "Headlights": "Headlights", "Rain": "Rain", "FpsCamera": "FpsCamera"},
        ],
        "children": [
            {"name": "Headlights", "active": False},
            {"name": "Rain", "active": False, "position": [0, 4.0, 0],
             "components": [{"type": "RainEmitter", "density": 2.5, "radius": 20, "fallSpeed": 15}]},
            {"name": "FpsCamera", "active": False, "position": r3([-0.55, 2.35, half - 0.9]), "rotation": [4, 0, 0],
             "components": [{"type": "Camera", "fieldOfView": 70, "nearClip": 0.1, "depth": 1}]},
            {"name": "All Audio Sources"},
        ],
    }


def fix_headlights(prefab):
    # Two spot lights. The scene format keeps "type" for the component's name, so a Light's own
    # type cannot be written here; Player makes the headlight lights spots when it wakes.
    length = LIVERIES[int(prefab["name"][-1])]["length"]
    half = length / 2
    lights = []
    for side, x in (("L", -0.9), ("R", 0.9)):
        lights.append({"name": "Spot" + side, "position": r3([x, 1.0, half + 0.2]), "rotation": [6, 0, 0],
                       "components": [{"type": "Light", "color": "#FFF4D6", "intensity": 2.2, "range": 45,
                                       "spotAngle": 50}]})
    for c in prefab["children"]:
        if c["name"] == "Headlights":
            c["children"] = lights
    return prefab


def write(rel, data):
    path = os.path.join(ASSETS, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def main():
    for n in range(1, BUS_COUNT + 1):
        write("prefabs/BusModel%d.json" % n, bus_model(n))
        write("prefabs/Bus%d.json" % n, fix_headlights(bus_prefab(n)))
    print("wrote bus prefabs")


if __name__ == "__main__":
    main()
