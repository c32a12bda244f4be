#!/usr/bin/env python3
"""Builds the driving scene and its buses from the descriptions below.

Writes:
  assets/prefabs/BusModel1..3.json  the bare bus models (the showroom shows these)
  assets/prefabs/Bus1..3.json       the drivable buses: model + body, vehicle set-up, player parts
  assets/scenes/GamePlay.json       sun, skies, level manager (each level's start marker and
                                    track file), chase camera, play screen

Every bus model has its origin on the ground under the middle of the bus and faces +Z.
Run it again after changing anything here: python3 scripts/make_gameplay_scene.py
"""
import json
import os
import sys

sys.dont_write_bytecode = True  # nothing left behind in scripts/
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import controls_table  # noqa: E402
import cockpit_parts  # noqa: E402
import make_levels  # noqa: E402

import addresses

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.join(HERE, "..", "assets")

LEVEL_COUNT = 20
BUS_COUNT = 3


def r3(v):
    return [round(float(x), 3) for x in v]


# ---- buses -----------------------------------------------------------------------------------

# The models themselves (shell, glass, seats, trim, wheels, lamps) come from make_bus_models.py as
# glTF files; here each bus is put together from their meshes. Lengths and axles are the models'.
import make_bus_models  # noqa: E402

LIVERIES = {n: {"length": b["length"], "axles": b["axles"], "body": b["body"]} for n, b in make_bus_models.BUSES.items()}
WHEEL_R = make_bus_models.WHEEL_R
WHEEL_X = make_bus_models.WHEEL_X


def wheel_names(n):
    axles = LIVERIES[n]["axles"]
    names = []
    for i, z in enumerate(axles):
        row = "F" if i == 0 else ("R" if len(axles) == 2 or i == len(axles) - 1 else "M")
        for side in ("L", "R"):
            names.append(("Wheel%s%s" % (row, side), side, z, i == 0))
    return names


def part(name, mesh, color="#FFFFFF", emissive=None, pos=(0, 0, 0), rotation=None, shadows=True, children=None):
    mr = {"type": "MeshRenderer", "mesh": mesh, "color": color}
    if emissive:
        mr["emissive"] = emissive
    if not shadows:
        mr["castShadows"] = False
    o = {"name": name, "position": r3(pos), "components": [mr]}
    if rotation:
        o["rotation"] = r3(rotation)
    if children:
        o["children"] = children
    return o


def bus_model(n):
    m = "bus%d/" % n
    lamps = make_bus_models.rear_lamps(n)
    # Everything on the springs hangs under Body (the shell with its trim and seats), which rides
    # the suspension; the wheels stay where the vehicle puts them.
    body_parts = [
        part("Glass", m + "glass", color="#FFFFFFB0", shadows=False),
        part("Headlamps", m + "headlamps", emissive="#8C8468", shadows=False),
        part("TailLampL", m + "taillamp", emissive="#200606", pos=lamps["TailLampL"], shadows=False),
        part("TailLampR", m + "taillamp", emissive="#200606", pos=lamps["TailLampR"], shadows=False),
        part("ReverseLampL", m + "reverselamp", emissive="#1F1F1F", pos=lamps["ReverseLampL"], shadows=False),
        part("ReverseLampR", m + "reverselamp", emissive="#1F1F1F", pos=lamps["ReverseLampR"], shadows=False),
    ]
    if make_bus_models.BUSES[n]["board"]:
        body_parts.append(part("DestinationBoard", m + "board", color="#101010", emissive="#FF9A1F", shadows=False))
    parts = [part("Body", m + "body", children=body_parts)]
    for name, side, z, _ in wheel_names(n):
        x = -WHEEL_X if side == "L" else WHEEL_X
        # The wheel's rim faces +X; the left ones turn round to show theirs.
        parts.append(part(name, m + "wheel", pos=[x, WHEEL_R, z], rotation=[0, 180, 0] if side == "L" else None))
    return {"name": "BusModel%d" % n,
            "components": [{"type": "GltfModel", "file": "models/bus%d.gltf" % n, "prefix": "bus%d" % n}],
            "children": parts}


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
            # Brake and reversing lamps follow the pedals and the gearbox.
            {"type": "VehicleLamps", "brakeLamps": ["Body/TailLampL", "Body/TailLampR"],
             "reverseLamps": ["Body/ReverseLampL", "Body/ReverseLampR"], "brakeOff": "#200606", "brakeOn": "#FF2014",
             "reverseOff": "#1F1F1F", "reverseOn": "#F2F2E6"},
            # The model's body rides the springs against the wheels.
            {"type": "SuspensionBody", "body": "Body"},
            # Engine layers, tyres, wind, landings, knocks and gear changes, all under "All Audio Sources".
            {"type": "VehicleSounds"},
            # Smoke, skid marks, sparks, dust, spray and exhaust from the tail pipe, under "Effects".
            {"type": "VehicleEffects", "exhaustPosition": r3([-0.8, 0.45, -half + 0.1])},
            {"type": "FinishBurst"},
            {"type": "Player", "Headlights": "Headlights", "Rain": "Rain", "FpsCamera": "FpsCamera"},
        ],
        "children": [
            {"name": "Headlights", "active": False},
            {"name": "Rain", "active": False, "position": [0, 4.0, 0],
             "components": [{"type": "RainEmitter", "density": 2.5, "radius": 20, "fallSpeed": 15}]},
            cockpit_parts.camera(half),
            cockpit_parts.cockpit(half, L["body"]),
            {"name": "All Audio Sources"},
        ],
    }


def fix_headlights(prefab):
    # Two spot lights. The scene format keeps "type" for the component's name, so a Light's own
    # type cannot be written here; Player makes the headlight lights spots when it wakes.
    length = LIVERIES[int(prefab["name"][-1])]["length"]
    half = length / 2
    lights = []
    # Light on a road seen at a low angle is weak: the beams start higher than the lamps and
    # shine brighter than they would need to head-on, so the pool ahead shows from the chase camera.
    for side, x in (("L", -0.9), ("R", 0.9)):
        lights.append({"name": "Spot" + side, "position": r3([x, 1.9, half + 0.15]), "rotation": [9, 0, 0],
                       "components": [{"type": "Light", "color": "#FFF4D6", "intensity": 9.0, "range": 60,
                                       "spotAngle": 60}]})
    for c in prefab["children"]:
        if c["name"] == "Headlights":
            c["children"] = lights
    return prefab


# ---- the driving scene -----------------------------------------------------------------------

def rect(size, anchor=(0.5, 0.5), pivot=None, stretch=False):
    if stretch:
        return {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}
    r = {"type": "RectTransform", "anchorMin": list(anchor), "anchorMax": list(anchor), "sizeDelta": list(size)}
    if pivot:
        r["pivot"] = list(pivot)
    return r


def text(name, value, pos=(0, 0), size=(600, 80), font=40, color="#FFFFFF", bold=False, anchor=(0.5, 0.5),
         align="middleCenter"):
    return {"name": name, "position": [pos[0], pos[1], 0],
            "components": [rect(size, anchor),
                           {"type": "Text", "text": value, "fontSize": font, "color": color, "bold": bold,
                            "alignment": align, "raycastTarget": False}]}


def image(name, pos, size, color, sprite="", anchor=(0.5, 0.5), active=True, raycast=True, children=None):
    o = {"name": name, "position": [pos[0], pos[1], 0],
         "components": [rect(size, anchor), {"type": "Image", "color": color, "sprite": sprite,
                                              "raycastTarget": raycast}]}
    if not active:
        o["active"] = False
    if children:
        o["children"] = children
    return o


def button(path, name, label, pos, size, handler=None, arg=None, color="#2D7FF9", anchor=(0.5, 0.5), font=40,
           active=True, extra=None, children=None, label_color="#FFFFFF", target="PlayCanvas", component="PlayUI",
           key=None, pad=None, focus_default=False):
    click = []
    if handler:
        b = {"target": target, "component": component, "handler": handler}
        if arg is not None:
            b["arg"] = arg
        click.append(b)
    full = path + "/" + name
    comps = [rect(size, anchor), {"type": "Image", "color": color, "sprite": "rounded"},
             {"type": "Button", "targetGraphic": full, "onClick": click}]
    if extra:
        comps += extra
    if key or pad:
        # The keyboard and controller work the same control a finger does.
        comps.append({"type": "KeyShortcut", "key": key or "", "controllerButton": pad or ""})
    if focus_default:
        # The panel's main button: the keyboard focus lands here when the panel comes up.
        comps.append({"type": "FocusDefault"})
    kids = list(children or [])
    if label:
        # Inset by the rounded corner, so a caption that fits stays clear of the button's edge.
        kids.append(text("Label", label, size=(size[0] - 32, size[1] - 8), font=font, bold=True, color=label_color))
    o = {"name": name, "position": [pos[0], pos[1], 0], "components": comps, "children": kids}
    if not active:
        o["active"] = False
    return o


def panel(name, children, active=False, dim="#000000B0"):
    o = {"name": name, "components": [rect(None, stretch=True), {"type": "Image", "color": dim}],
         "children": children}
    if not active:
        o["active"] = False
    return o


def card(path, title, title_color, body, size=(1000, 760)):
    """A centred card with a title; `body` is built for the card's path."""
    kids = [text("Title", title, pos=(0, size[1] / 2 - 80), size=(size[0] - 60, 110), font=76, bold=True,
                 color=title_color)]
    kids += body(path + "/Card")
    return {"name": "Card", "components": [rect(size), {"type": "Image", "color": "#1B2333F0", "sprite": "rounded"}],
            "children": kids}


# Other games of ours, one store page each, for the pause panel's "more games" strip.
PROMOS = [
    ("Sky Truck", "skytruck"), ("Cliff Racer", "cliffracer"), ("Bike Stunts", "bikestunts"),
    ("City Coach", "citycoach"), ("Tractor Farm", "tractorfarm"), ("Jeep Trails", "jeeptrails"),
    ("Taxi Rush", "taxirush"), ("Moto Jumps", "motojumps"), ("Cargo Train", "cargotrain"),
    ("Heli Rescue", "helirescue"), ("Snow Plough", "snowplough"), ("Kart Loops", "kartloops"),
]
PROMO_COLOURS = ["#E94F37", "#F2A541", "#3F88C5", "#44BBA4", "#8E5572", "#F25F5C",
                 "#247BA0", "#70C1B3", "#B2675E", "#5C80BC", "#A1C181", "#FE7F2D"]
PRIVACY = addresses.PRIVACY


def play_panel():
    P = "PlayCanvas/PlayPanel"
    top_left, top_right = (0, 1), (1, 1)
    # While it shows, the arrow keys, WASD, Enter and the controller drive the bus: no menu focus.
    return {"name": "PlayPanel", "components": [rect(None, stretch=True), {"type": "FocusBlocker"}], "children": [
        driving_display(),
        key_hint(),
        # The on-screen pedals and steering go in here, and with them the buttons only a finger
        # needs: they show and hide together.
        {"name": "DrivingControls", "components": [rect(None, stretch=True)],
         "children": [{"prefab": "prefabs/DrivingControls", "name": "Controls"}, touch_toggles()]},
        # The horn's key and controller button work whether or not its on-screen button shows.
        {"name": "HornKey", "components": [rect((0, 0)), {"type": "Horn"}, HORN_SOUND,
                                           {"type": "KeyShortcut", "key": "H", "controllerButton": "Y"}]},
        button(P, "PauseButton", "II", (100, -100), (130, 130), "OnPauseButtonClick", anchor=top_left, font=56,
               color="#1B2333D0", key="Escape", pad="Start"),
        button(P, "RespawnButton", "RESPAWN", (0, -100), (300, 110), "OnRespawnButtonClick", anchor=(0.5, 1),
               color="#E07A1F", active=False),
        button(P, "CameraButton", "CAMERA", (-110, -100), (180, 110), "OnChangeCameraButtonClicked",
               anchor=top_right, font=30, color="#1B2333D0", key="C", pad="RightShoulder"),
        button(P, "HeadlightsButton", "LIGHTS", (-310, -100), (180, 110), "OnHeadlightsButtonClicked",
               anchor=top_right, font=30, color="#1B2333D0", key="L", pad="LeftShoulder",
               children=[image("HeadLightOnGlow", (0, 0), (230, 160), "#FFE066C0", sprite="glow", active=False,
                               raycast=False)]),
    ]}


HORN_SOUND = {"type": "AudioSource", "clip": "horn", "loop": True, "output": "GameSound"}
TOGGLES = "PlayCanvas/PlayPanel/DrivingControls/Toggles"


def touch_toggles():
    """The steering-style switch and the horn button, shown while the on-screen controls are."""
    T = TOGGLES
    return {"name": "Toggles",
            "components": [rect(None, stretch=True),
                           {"type": "ShowWithDrivingControls", "controls": "PlayCanvas/PlayPanel/DrivingControls/Controls"}],
            "children": [
                button(T, "ControlsButton", None, (-510, -100), (180, 110), "ChangeControls", anchor=(1, 1),
                       color="#1B2333D0", active=False,
                       children=[
                           image("SteerImage", (0, 0), (170, 100), "#00000000", raycast=False,
                                 children=[text("Label", "BUTTONS", size=(156, 100), font=28, bold=True)]),
                           image("ArrowImage", (0, 0), (170, 100), "#00000000", active=False, raycast=False,
                                 children=[text("Label", "WHEEL", size=(156, 100), font=28, bold=True)]),
                       ]),
                button(T, "Horn", "HORN", (-190, 540), (160, 160), None, anchor=(1, 0), font=36, color="#C9302C",
                       active=False, extra=[{"type": "Horn"}, HORN_SOUND]),
            ]}


HUD_INK = "#1B2333B8"
HUD_PALE = "#C9D6EA"
HUD_ACCENT = "#FFD23F"
RESPAWN_MARKS = 6  # the most respawn points a level has, with room to spare
BAR_WIDTH = 600


def driving_display():
    """Speed and gear at the bottom between the pedals and the steering, the clock under the pause
    button, the route bar along the bottom edge: clear of the top banner and the touch controls."""
    D = "PlayCanvas/PlayPanel/DrivingDisplay"
    bar = D + "/Route/Bar"

    def mark(name, size, color, sprite="rounded"):
        return {"name": name, "position": [0, 0, 0],
                "components": [rect(size, anchor=(0, 0.5)), {"type": "Image", "color": color, "sprite": sprite,
                                                             "raycastTarget": False}]}

    marks = [dict(mark("Respawn%d" % (i + 1), (10, 40), "#E07A1F"), active=False) for i in range(RESPAWN_MARKS)]
    fill = {"name": "Fill", "position": [0, 0, 0],
            "components": [rect((0, 18), anchor=(0, 0.5), pivot=(0, 0.5)),
                           {"type": "Image", "color": "#2EAD5B", "sprite": "rounded", "raycastTarget": False}]}
    route = {"name": "Route", "position": [0, 52, 0], "components": [rect((BAR_WIDTH + 240, 64), anchor=(0.5, 0))],
             "children": [
                 text("Start", "START", pos=(-(BAR_WIDTH / 2 + 60), 0), size=(110, 50), font=26, bold=True,
                      color=HUD_PALE),
                 {"name": "Bar", "position": [0, 0, 0],
                  "components": [rect((BAR_WIDTH, 18)),
                                 {"type": "Image", "color": HUD_INK, "sprite": "rounded", "raycastTarget": False}],
                  "children": [fill] + marks + [mark("Bus", (36, 36), HUD_ACCENT, "circle")]},
                 text("Finish", "FINISH", pos=(BAR_WIDTH / 2 + 62, 0), size=(116, 50), font=26, bold=True,
                      color=HUD_PALE),
             ]}
    speedo = image("Speedometer", (0, 165), (420, 140), HUD_INK, sprite="rounded", anchor=(0.5, 0), raycast=False,
                   children=[
                       text("Speed", "0", pos=(-95, 8), size=(200, 110), font=92, bold=True, align="middleRight"),
                       text("Unit", "km/h", pos=(48, -30), size=(86, 50), font=28, color=HUD_PALE,
                            align="middleLeft"),
                       image("GearBox", (140, -14), (110, 96), "#00000066", sprite="rounded", raycast=False,
                             children=[text("Gear", "1", size=(110, 96), font=66, bold=True, color=HUD_ACCENT),
                                       text("Caption", "GEAR", pos=(0, 62), size=(110, 26), font=20,
                                            color=HUD_PALE)]),
                   ])
    clock = image("Clock", (35 + 160, -205 - 80), (320, 160), HUD_INK, sprite="rounded", anchor=(0, 1),
                  raycast=False, children=[
                      text("Level", "LEVEL 1", pos=(0, 52), size=(290, 46), font=32, bold=True, color=HUD_ACCENT),
                      text("Time", "0:00", pos=(0, -2), size=(290, 66), font=60, bold=True),
                      text("Par", "PAR 0:00", pos=(0, -55), size=(290, 40), font=30, color=HUD_PALE),
                  ])
    return {"name": "DrivingDisplay",
            "components": [rect(None, stretch=True),
                           {"type": "DrivingDisplay",
                            "SpeedText": D + "/Speedometer/Speed", "GearText": D + "/Speedometer/GearBox/Gear",
                            "TimeText": D + "/Clock/Time", "ParText": D + "/Clock/Par", "LevelText": D + "/Clock/Level",
                            "ProgressBar": bar, "ProgressFill": bar + "/Fill", "BusMarker": bar + "/Bus",
                            "RespawnMarks": [bar + "/Respawn%d" % (i + 1) for i in range(RESPAWN_MARKS)]}],
            "children": [clock, speedo, route]}


def pause_panel():
    P = "PlayCanvas/PausePanel/Card"

    def body(path):
        kids = [
            button(path, "ResumeButton", "RESUME", (0, 170), (520, 110), "OnResumeButtonClick", color="#2EAD5B",
                   key="Escape", pad="Start", focus_default=True),
            button(path, "ReplayButton", "RESTART LEVEL", (0, 40), (520, 110), "OnReplayButtonClick"),
            button(path, "GarageButton", "GARAGE", (-135, -90), (250, 110), "OnGarageButtonClick", color="#6B7A99"),
            button(path, "ControlsButton", "CONTROLS", (135, -90), (250, 110), "OnControlsButtonClick",
                   color="#6B7A99", font=36),
            button(path, "RateButton", "RATE US", (-330, -250), (300, 90), "OnRateUsButtonClick", font=34,
                   color="#8E5CD9"),
            button(path, "ShareButton", "SHARE", (0, -250), (300, 90), "OnShareButtonClick", font=34,
                   color="#8E5CD9"),
            button(path, "MoreGamesButton", "MORE GAMES", (330, -250), (300, 90), "OnMoreGamesButtonClick",
                   font=34, color="#8E5CD9"),
            button(path, "PrivacyButton", "Privacy policy", (0, -345), (360, 64), "OnPrivacyPolicyButtonClick",
                   font=30, color="#00000000", label_color="#AFC3E0"),
        ]
        return kids

    strip_path = "PlayCanvas/PausePanel/MoreGamesStrip"
    promos = [text("Heading", "More games from us", pos=(0, 100), size=(900, 60), font=36, bold=True)]
    for i, (title, _) in enumerate(PROMOS):
        x = (i - 5.5) * 150
        # One word a line: two words at a readable size are wider than the tile.
        promos.append(button(strip_path, "Promo%02d" % (i + 1), title.replace(" ", "\n"), (x, -10), (138, 138),
                             "OnCrossPromotionButtonClick", arg=i, color=PROMO_COLOURS[i], font=24))
    return panel("PausePanel", [
        card("PlayCanvas/PausePanel", "PAUSED", "#FFFFFF", body, size=(1000, 820)) | {"position": [0, 110, 0]},
        {"name": "MoreGamesStrip", "position": [0, 0, 0],
         "components": [rect((1900, 260), anchor=(0.5, 0), pivot=(0.5, 0))], "children": promos},
    ])


def controls_panel():
    """Every key, controller button and touch control, reached from the pause panel."""
    P = "PlayCanvas/ControlsPanel/Card"
    w, h = controls_table.PAGE

    def cell(name, x, y, cw, ch, value, font, bold, heading):
        return text(name, value, pos=(x, y), size=(cw, ch), font=font, bold=bold,
                    color="#FFD23F" if heading else ("#FFFFFF" if bold else "#C9D6EA"))

    kids = [text("Title", "CONTROLS", pos=(0, h / 2 - 70), size=(w - 60, 100), font=64, bold=True)]
    kids += controls_table.cells(cell, h / 2 - 160)
    kids.append(button(P, "BackButton", "BACK", (0, -h / 2 + 80), (360, 100), "OnControlsBackButtonClick",
                       color="#2EAD5B", key="Escape", pad="B", focus_default=True))
    return panel("ControlsPanel", [{"name": "Card", "components": [rect((w, h)), {"type": "Image", "color": "#1B2333F5",
                                                                                  "sprite": "rounded"}],
                                    "children": kids}])


def key_hint():
    """The keys in short, over the road on the first level until the player has finished one."""
    # Narrow, between the two stretches of open sky either side of it.
    return image("KeyHint", (0, -250), (700, 150), "#1B2333C8", sprite="rounded", anchor=(0.5, 1), raycast=False,
                 children=[text("Keys", controls_table.HINT, size=(680, 140), font=28)]) | {
        "components": [rect((700, 150), anchor=(0.5, 1)),
                       {"type": "Image", "color": "#1B2333C8", "sprite": "rounded", "raycastTarget": False},
                       {"type": "KeyHint", "showSeconds": 6.0, "fadeSeconds": 1.5}]}


def complete_panel():
    def body(path):
        stars = [image("Star%d" % (i + 1), ((i - 1) * 160, 160 + (12 if i == 1 else 0)), (140, 140), "#FFD23F",
                       sprite="star", raycast=False) for i in range(3)]
        return stars + [
            text("CoinsLabel", "Coins earned", pos=(-120, 45), size=(420, 80), font=44, color="#C9D6EA"),
            text("CashEarnedText", "0", pos=(170, 45), size=(260, 90), font=64, bold=True, color="#FFD23F"),
            text("FinishTimeText", "Time 0:00.0", pos=(-250, -35), size=(400, 64), font=40, color="#E6ECF5"),
            text("BestTimeText", "Best 0:00.0", pos=(200, -35), size=(520, 64), font=40, bold=True,
                 color="#7CF29A"),
            button(path, "NextLevelButton", "NEXT LEVEL", (0, -140), (560, 110), "OnNextLevelButtonClick",
                   color="#2EAD5B", font=46, focus_default=True),
            # Takes the next-level button's place after the last level: there is no level after it.
            image("AllTracksDone", (0, -140), (940, 130), "#2EAD5B33", sprite="rounded", active=False, raycast=False,
                  children=[text("AllTracksDoneText", "You have finished every track!", size=(920, 120), font=36,
                                 bold=True, color="#FFFFFF")]),
            button(path, "ReplayButton", "REPLAY", (-150, -280), (260, 100), "OnReplayButtonClick"),
            button(path, "GarageButton", "GARAGE", (150, -280), (260, 100), "OnGarageButtonClick", color="#6B7A99"),
        ]
    return panel("LevelCompletePanel", [card("PlayCanvas/LevelCompletePanel", "LEVEL COMPLETE!", "#7CF29A", body)])


def fail_panel():
    def body(path):
        return [
            text("Message", "Your bus went off the route.", pos=(0, 140), size=(900, 70), font=42, color="#E6ECF5"),
            text("Hint", "Watch a short video to carry on from your last checkpoint.", pos=(0, 70),
                 size=(940, 70), font=30, color="#AFC3E0"),
            button(path, "WatchVideoButton", "WATCH VIDEO", (0, -70), (560, 130), "OnLevelFailWatchAdClick",
                   color="#E07A1F", font=46),
            button(path, "ReplayButton", "REPLAY", (-150, -250), (260, 100), "OnReplayButtonClick",
                   focus_default=True),
            button(path, "GarageButton", "GARAGE", (150, -250), (260, 100), "OnGarageButtonClick", color="#6B7A99"),
        ]
    return panel("LevelFailPanel", [card("PlayCanvas/LevelFailPanel", "LEVEL FAILED", "#FF6B6B", body)])


def play_canvas():
    return {
        "name": "PlayCanvas",
        "components": [
            {"type": "Canvas", "sortingOrder": 10},
            {"type": "RectTransform", "sizeDelta": [1920, 1080]},
            {"type": "PlayUI",
             "MainCamera": "MainCamera",
             "PlayPanel": "PlayCanvas/PlayPanel",
             "PausePanel": "PlayCanvas/PausePanel",
             "LevelCompletePanel": "PlayCanvas/LevelCompletePanel",
             "LevelFailPanel": "PlayCanvas/LevelFailPanel",
             "ControlsPanel": "PlayCanvas/ControlsPanel",
             "AdPanel": "PlayCanvas/AdPanel",
             "NoAdAvailable": "PlayCanvas/NoAdAvailable",
             "HeadLightOnGlow": "PlayCanvas/PlayPanel/HeadlightsButton/HeadLightOnGlow",
             "SteerImage": TOGGLES + "/ControlsButton/SteerImage",
             "ArrowImage": TOGGLES + "/ControlsButton/ArrowImage",
             "CashEarnedText": "PlayCanvas/LevelCompletePanel/Card/CashEarnedText",
             "FailMessageText": "PlayCanvas/LevelFailPanel/Card/Message",
             "FinishTimeText": "PlayCanvas/LevelCompletePanel/Card/FinishTimeText",
             "BestTimeText": "PlayCanvas/LevelCompletePanel/Card/BestTimeText",
             "NextLevelButton": "PlayCanvas/LevelCompletePanel/Card/NextLevelButton",
             "AllTracksDone": "PlayCanvas/LevelCompletePanel/Card/AllTracksDone",
             "AllTracksDoneText": "PlayCanvas/LevelCompletePanel/Card/AllTracksDone/AllTracksDoneText",
             "PrivacyPolicyUrl": PRIVACY,
             "CrossPromotionUrls": [addresses.game_page(slug) for _, slug in PROMOS]},
        ],
        "children": [
            play_panel(),
            pause_panel(),
            complete_panel(),
            fail_panel(),
            controls_panel(),
            # Covers the screen while an advert step runs, so nothing is pressed behind the advert.
            panel("AdPanel", [text("Label", "Advertisement", size=(900, 100), font=52, bold=True, color="#E6ECF5")],
                  dim="#000000C8"),
            image("NoAdAvailable", (0, -170), (1100, 130), "#1B2333F0", sprite="rounded", anchor=(0.5, 1),
                  active=False, raycast=False,
                  children=[text("Label", "No video is available right now. Please try again later.",
                                 size=(1060, 120), font=38, color="#FFFFFF")]),
        ],
    }


def scene():
    level_names = ["Level%d" % n for n in range(1, LEVEL_COUNT + 1)]
    # Each level is its start marker and the name of its track: the track is built when the level
    # is switched on, so the scene does not carry twenty tracks to play one.
    make_levels.build()
    levels = [{"name": "Level%d" % n, "active": False,
               "components": [{"type": "LevelBuilder", "track": "levels/level%02d" % n}],
               "children": [make_levels.start_marker(n)]} for n in range(1, LEVEL_COUNT + 1)]
    buses = [{"prefab": "prefabs/Bus%d" % n, "active": False} for n in range(1, BUS_COUNT + 1)]
    objects = [
        {"name": "Sun", "rotation": [48, -35, 0],
         "components": [{"type": "Light", "color": "#FFF3DE", "intensity": 1.2}]},
        {"name": "Skies", "children": [
            {"name": "Sky1", "components": [{"type": "SkyMaterial"}]},
            {"name": "Sky2", "components": [{"type": "SkyMaterial", "zenith": "#2B3A67", "horizon": "#F08A4B",
                                             "ground": "#3A3330", "sunColor": "#FFB36B", "fogColor": "#C98A6A",
                                             "fogDensity": 0.005, "ambient": "#6A5A66"}]},
            {"name": "Sky3", "components": [{"type": "SkyMaterial", "zenith": "#2E3440", "horizon": "#5B6472",
                                             "ground": "#2B2F33", "sunColor": "#9AA5B5", "fogColor": "#5E6673",
                                             "fogDensity": 0.009, "ambient": "#4A5160", "storm": True}]},
        ]},
        # Before the level manager: it hands the level's sky to the settings when it wakes.
        {"name": "RenderSettings", "components": [{"type": "RenderSettings", "skybox": "Skies/Sky1"}]},
        {"name": "MainCamera", "active": False, "position": [0, 40, -10],
         "components": [{"type": "Camera", "fieldOfView": 60, "nearClip": 0.3, "farClip": 2000},
                        {"type": "ChaseCamera"},
                        # A drag on free screen looks around the bus.
                        {"type": "CameraRotation"}]},
        {"name": "LevelManager",
         "components": [
             {"type": "LevelManager",
              "MainCamera": "MainCamera",
              "RespawnButton": "PlayCanvas/PlayPanel/RespawnButton",
              "Levels": ["LevelManager/" + n for n in level_names],
              "LevelStartPositions": ["LevelManager/%s/Start" % n for n in level_names],
              "Buses": ["LevelManager/Bus%d" % n for n in range(1, BUS_COUNT + 1)],
              "Sky1": "Skies/Sky1", "Sky2": "Skies/Sky2", "Sky3": "Skies/Sky3",
              "DirectionalLight": "Sun"},
             {"type": "AudioSource", "clip": "rain", "loop": True, "volume": 0.6, "output": "GameSound"},
         ],
         "children": levels + buses},
        play_canvas(),
    ]
    return {"objects": objects}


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
    write("scenes/GamePlay.json", scene())
    print("wrote the bus prefabs and scenes/GamePlay.json")


if __name__ == "__main__":
    main()
