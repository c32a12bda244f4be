"""The driver's seat of every bus, built from primitives: dashboard, dials, steering wheel, pillars,
windscreen frame and glass, and the rain on it. make_gameplay_scene.py puts `camera` and `cockpit`
under each drivable bus.

The first-person camera sits at the driver's eye, left of the middle, looking a little down so the
top of the dashboard, the dials and the rim of the steering wheel fill the lower part of the view
and the road fills the windscreen. Everything here is in the bus's own space (metres, +Z forward,
the bus's front face at z = front); FirstPersonView hides the bus's own model meanwhile.
"""
import math


def r3(v):
    return [round(float(x), 3) for x in v]


EYE = [-0.55, 2.3, -1.3]          # z from the front face
EYE_PITCH = 10
DASH = "#5C636B"
DASH_TOP = "#4E555D"
CLUSTER = "#3A4047"
TRIM = "#8D939A"
FRAME = "#40454B"
HEADLINER = "#C9C4B8"
DIAL = "#1E2227"
DIAL_RING = "#C9CED4"
DIAL_TICK = "#E8ECEF"
NEEDLE = "#FF4A22"
WHEEL_RIM = "#3E4349"
INNER_GLASS = "#CFE3F026"   # barely tinted, see-through


def flat(name, pos, scale, color, rotation=None, emissive=None, mesh="box"):
    # Cockpit parts are too close to the eye to shadow anything worth seeing.
    mr = {"type": "MeshRenderer", "mesh": mesh, "color": color, "castShadows": False}
    if emissive:
        mr["emissive"] = emissive
    o = {"name": name, "position": r3(pos), "scale": r3(scale), "components": [mr]}
    if rotation:
        o["rotation"] = r3(rotation)
    return o


def ring(prefix, radius, count, size, color, z=0.0, emissive=None, start=0.0, sweep=360.0):
    # Small boxes round a circle in the XY plane, each turned to follow it: a steering-wheel rim or
    # a dial's marks. Angles run clockwise from the top, as the driver sees them.
    parts = []
    closed = sweep >= 360.0
    for i in range(count):
        a = start + sweep * i / (count if closed else max(count - 1, 1))
        r = math.radians(a)
        parts.append(flat("%s%d" % (prefix, i), [radius * math.sin(r), radius * math.cos(r), z], size, color,
                          rotation=[0, 0, -a], emissive=emissive))
    return parts


def dial(name, pos, ticks):
    # A round gauge facing the driver; "Needle" is the pivot CockpitGauges turns about its Z axis.
    needle = {"name": "Needle", "position": [0, 0, -0.022],
              "children": [flat("Blade", [0, 0.035, 0], [0.007, 0.075, 0.004], NEEDLE, emissive="#C8300F"),
                           flat("Tail", [0, -0.008, 0], [0.012, 0.02, 0.004], NEEDLE, emissive="#C8300F")]}
    return {"name": name, "position": r3(pos), "rotation": [30, 0, 0], "scale": [0.65, 0.65, 0.65], "children": [
        cyl("Bezel", [0, 0, 0], [0.2, 0.02, 0.2], DIAL_RING, mesh_rotation()),
        cyl("Face", [0, 0, -0.006], [0.18, 0.02, 0.18], DIAL, mesh_rotation()),
        cyl("Hub", [0, 0, -0.024], [0.02, 0.01, 0.02], DIAL_RING, mesh_rotation()),
        needle] + ring("Mark", 0.075, ticks, [0.006, 0.018, 0.004], DIAL_TICK, z=-0.018, emissive="#9AA0A6",
                      start=-120.0, sweep=240.0)}


def mesh_rotation():
    # Cylinders stand on Y; a dial or a hub lies across the Z axis.
    return [90, 0, 0]


def cyl(name, pos, scale, color, rotation):
    return flat(name, pos, scale, color, rotation=rotation, mesh="cylinder")


def camera(front):
    return {"name": "FpsCamera", "active": False, "position": r3([EYE[0], EYE[1], front + EYE[2]]),
            "rotation": [EYE_PITCH, 0, 0],
            "components": [{"type": "Camera", "fieldOfView": 70, "nearClip": 0.05, "depth": 1},
                           {"type": "FirstPersonView", "interior": "Cockpit"}, {"type": "CameraRotation"}]}


def cockpit(front, paint):
    """The interior object, shown only in the driver's view; `paint` is the bus's body colour."""
    F = front
    x0 = EYE[0]

    def at(x, y, dz):
        return [x, y, F + dz]

    rim = ring("Rim", 0.25, 16, [0.104, 0.05, 0.045], WHEEL_RIM)
    rim.append(flat("TopMark", [0, 0.25, -0.002], [0.05, 0.054, 0.05], "#D9A21B"))
    spokes = [flat("Spoke%d" % i, [0.125 * math.sin(math.radians(a)), 0.125 * math.cos(math.radians(a)), 0.01],
                   [0.035, 0.23, 0.014], TRIM, rotation=[0, 0, -a]) for i, a in enumerate((90, 180, 270))]
    wheel = {"name": "SteeringWheel", "position": [0, 0, 0],
             "children": rim + spokes + [cyl("Boss", [0, 0, 0.015], [0.1, 0.05, 0.1], WHEEL_RIM, mesh_rotation())]}
    column = {"name": "SteeringColumn", "position": r3(at(x0, 1.72, -0.9)), "rotation": [45, 0, 0],
              "children": [wheel, cyl("Shaft", [0, 0, 0.2], [0.07, 0.4, 0.07], FRAME, [90, 0, 0])]}
    dash = {"name": "Dash", "children": [
        flat("Board", at(0, 1.41, -0.45), [2.44, 0.5, 0.8], DASH),
        flat("Top", at(0, 1.665, -0.42), [2.44, 0.03, 0.74], DASH_TOP),
        flat("Lip", at(0, 1.65, -0.83), [2.44, 0.06, 0.06], TRIM),
        # The dials stand in a cluster above the dash, just over the top of the wheel.
        flat("Cluster", at(x0, 1.895, -0.5), [0.56, 0.26, 0.1], CLUSTER, rotation=[30, 0, 0]),
        dial("Speedometer", at(x0 - 0.125, 1.935, -0.56), 7),
        dial("RevCounter", at(x0 + 0.125, 1.935, -0.56), 7),
        # The middle of the dash: a radio, the door switches and their lamps.
        flat("Console", at(0.25, 1.6, -0.75), [0.5, 0.22, 0.12], FRAME, rotation=[-20, 0, 0]),
        flat("Radio", at(0.25, 1.64, -0.815), [0.3, 0.06, 0.01], "#10151B", rotation=[-20, 0, 0],
             emissive="#2E7FA8"),
        flat("DoorLamp", at(0.05, 1.56, -0.82), [0.04, 0.03, 0.01], "#2BC84F", rotation=[-20, 0, 0],
             emissive="#1E9A3A"),
        flat("HazardLamp", at(0.45, 1.56, -0.82), [0.04, 0.03, 0.01], "#E0541B", rotation=[-20, 0, 0],
             emissive="#A8380F"),
        column,
    ]}
    frame = {"name": "Frame", "children": [
        flat("Header", at(0, 2.87, -0.1), [2.5, 0.22, 0.22], FRAME),
        flat("Headliner", at(0, 3.0, -1.3), [2.5, 0.06, 2.4], HEADLINER),
        flat("Visor", at(x0, 2.73, -0.32), [0.78, 0.025, 0.34], "#8E8779", rotation=[-12, 0, 0]),
        flat("PillarL", at(-1.18, 2.24, -0.1), [0.14, 1.3, 0.18], FRAME),
        flat("PillarR", at(1.18, 2.24, -0.1), [0.14, 1.3, 0.18], FRAME),
        flat("Sill", at(0, 1.68, -0.05), [2.44, 0.06, 0.1], FRAME),
        # The top edge of the front panel outside, in the bus's paint, just above the dashboard.
        flat("Nose", at(0, 1.685, 0.05), [2.5, 0.07, 0.14], paint),
        # The floor and, on either side, the wall under the windows and the rail over them, for a
        # driver who turns his head; the door is on the right, glazed down to the floor.
        flat("Floor", at(0, 0.95, -1.3), [2.5, 0.05, 2.6], "#4B4F54"),
        flat("SideWallL", at(-1.22, 1.45, -1.0), [0.06, 1.0, 2.0], TRIM),
        flat("DoorRail", at(1.22, 1.0, -1.0), [0.06, 0.1, 2.0], FRAME),
    ] + [part for side, x in (("L", -1.22), ("R", 1.22)) for part in (
        flat("SideRail" + side, at(x, 2.86, -1.0), [0.08, 0.16, 2.0], FRAME),
        flat("WindowPost" + side, at(x, 2.0 if side == "L" else 1.95, -1.75), [0.09, 1.7 if side == "L" else 1.9, 0.1],
             FRAME),
        flat("MirrorArm" + side, at(x * 1.1, 2.05, -0.18), [0.2, 0.03, 0.03], FRAME),
        flat("Mirror" + side, at(x * 1.2, 2.1, -0.18), [0.05, 0.28, 0.16], "#1C1F22", emissive="#5E7D99"),
    )]}
    glass = [
        flat("Windscreen", at(0, 2.22, -0.04), [2.3, 1.1, 0.01], INNER_GLASS),
        flat("SideWindowL", at(-1.24, 2.26, -1.0), [0.01, 1.1, 2.0], INNER_GLASS),
        flat("DoorGlass", at(1.24, 1.9, -1.0), [0.01, 1.85, 2.0], INNER_GLASS),
    ]
    # Two wipers side by side, parked along the bottom of the glass, sweeping together.
    wipers = [{"name": "Wiper" + side, "position": [x, -0.5, -0.012],
               "children": [flat("Blade", [0, 0.46, 0], [0.018, 0.9, 0.012], "#202326"),
                            cyl("Spindle", [0, 0, 0.004], [0.04, 0.02, 0.04], FRAME, mesh_rotation())]}
              for side, x in (("L", -0.1), ("R", 0.95))]
    rain = {"name": "RainOnGlass", "position": r3(at(0, 2.22, -0.03)),
            "components": [{"type": "WindscreenRain", "rain": "Rain", "size": [2.2, 1.05], "maxDrops": 72,
                            "dropsPerSecond": 40, "wipeSeconds": 1.8, "dropSize": 0.028,
                            "wipers": ["Cockpit/RainOnGlass/" + w["name"] for w in wipers]}],
            "children": wipers}
    gauges = {"type": "CockpitGauges", "speedNeedle": "Cockpit/Dash/Speedometer/Needle",
              "rpmNeedle": "Cockpit/Dash/RevCounter/Needle",
              "steeringWheel": "Cockpit/Dash/SteeringColumn/SteeringWheel",
              "fullScaleSpeed": 120, "fullScaleRpm": 3000}
    return {"name": "Cockpit", "active": False, "components": [gauges],
            "children": [dash, frame] + glass + [rain]}
