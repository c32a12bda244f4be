#!/usr/bin/env python3
"""Builds the twenty track files (assets/levels/levelNN.json) from short track descriptions.

Each track is a chain of road pieces in the level file's LevelRoad (straight road, curves, banked
turns, ramps, jumps over gaps, narrow beams, crossroads), which the game lays into the road's
meshes, its collision and its supports; a turtle that walks forward (+Z at heading 0) and turns
follows the pieces' exits to put everything else on that road. The speeds and lanes along the
pieces make the route the autopilot drives. Every level gets its start marker with road behind it,
respawn markers along the way (every marker on level road longer than a bus, so a bus put down
there stays put), the void below the track (and obstacles from level 3 on) as hazards, the finish
volume with its finish camera, and the landscape laid around it (four levels to each of the five
landscapes).

The driving scene (scripts/make_gameplay_scene.py) holds only each level's object with its start
marker (start_marker below) and the name of its track file: the game reads and builds the track of
the level played when that level is switched on.

Run it again after changing a description, then the driving scene's generator:
python3 scripts/make_levels.py && python3 scripts/make_gameplay_scene.py
"""
import json
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "assets", "levels")

OBSTACLE = "#D8372E"
MOVER = "#E0662B"
FINISH = "#2EBF5B"

# The widest bus and its longest half (nose or tail from the middle), for the dodge checks.
BUS_HALF_WIDTH = 1.25
BUS_HALF_LENGTH = 6.0
# Metres of road over which the driving line moves to a new lane: a bus cannot jink.
LANE_BLEND = 16.0
# Where the bus is put down (start and respawn markers) the road is level for the whole bus and a
# little more, so a bus left alone there stays put instead of rolling off.
LEVEL_AROUND_MARKER = BUS_HALF_LENGTH + 2.0
# Road behind the start marker: the longest bus's tail plus a bus length and a half, so reversing
# off the start does not drop the bus off the end of the track at once.
# A jump: the kicker's length (it rises 1.2 m to its lip), and the landing, a slope falling away
# under the bus coming down nose first, wider than the road so a bus that lands a little askew
# keeps its wheels on it.
KICKER = 16.0
LANDING = 12.0
LANDING_DROP = 1.5
LANDING_WIDER = 3.0
START_MARKER_AT = 8.0
ROAD_BEHIND_START = BUS_HALF_LENGTH + 1.5 * 2 * BUS_HALF_LENGTH


def r3(v):
    return [round(float(x), 3) for x in v]


def num(v):
    return round(float(v), 3)


class Track:
    """A turtle that lays road pieces: it keeps the exit connector of the last piece (position,
    heading, width) exactly as the game's road pieces compute it, so markers, hazards and the finish
    can be put on the road the game will build from the same list of pieces."""

    def __init__(self, level, height, width, barriers="none"):
        self.level = level
        self.x, self.y, self.z = 0.0, float(height), 0.0
        self.heading = 0.0  # degrees, 0 = +Z, 90 = +X
        self.width = float(width)
        self.barriers = barriers
        self.pieces = []
        self.speed_marks = []  # [piece, m/s]
        self.lane_marks = []  # [piece, metres right of the centre line]
        self.respawns = []
        self.hazards = []
        self.dist = 0.0  # track distance laid so far
        self.speed = 14.0
        self.min_y = self.y
        self.bounds = [0.0, 0.0, 0.0, 0.0]
        self.laid = []  # (from, to, level) in track distance, one entry a piece
        self.markers = [("Start", START_MARKER_AT)]
        self.level_until = START_MARKER_AT + LEVEL_AROUND_MARKER  # no slope before this distance
        # Road behind the start marker, where only a reversing bus goes.
        behind = ROAD_BEHIND_START - START_MARKER_AT
        dx, dz = self.dir()
        self.x -= dx * behind
        self.z -= dz * behind
        self.dist = -behind
        self.start = {"position": r3([self.x, self.y, self.z]), "heading": 0, "width": num(self.width)}
        self._grow(self.x, self.z)
        self._lay({"kind": "straight", "length": num(behind)}, behind, forward=behind, speed=8.0)

    # --- helpers ---------------------------------------------------------------------------------
    def dir(self):
        a = math.radians(self.heading)
        return math.sin(a), math.cos(a)

    def right(self):
        a = math.radians(self.heading + 90)
        return math.sin(a), math.cos(a)

    def _grow(self, x, z):
        b = self.bounds
        b[0], b[1], b[2], b[3] = min(b[0], x), max(b[1], x), min(b[2], z), max(b[3], z)

    def _lay(self, piece, length, forward=0.0, side=0.0, rise=0.0, turn=0.0, level=True, speed=None,
             barriers=True):
        """Adds `piece`, `length` metres of road, and moves the turtle to its exit: `forward` and
        `side` metres in the entry's frame, `rise` up, turned by `turn` degrees."""
        if barriers and self.barriers != "none" and "barriers" not in piece:
            piece["barriers"] = self.barriers
        index = len(self.pieces)
        self.pieces.append(piece)
        speed = round(speed or self.speed, 2)
        if not self.speed_marks or self.speed_marks[-1][1] != speed:
            self.speed_marks.append([index, speed])
        dx, dz = self.dir()
        rx, rz = self.right()
        self.x += dx * forward + rx * side
        self.z += dz * forward + rz * side
        self.y += rise
        self.heading += turn
        self.laid.append((self.dist, self.dist + length, level))
        self.dist += length
        self.min_y = min(self.min_y, self.y)
        self._grow(self.x, self.z)

    def _level_first(self):
        """A slope may not start on the road a marker's bus stands on."""
        if self.dist < self.level_until - 1e-6:
            self.straight(self.level_until - self.dist)

    # --- pieces ----------------------------------------------------------------------------------
    def straight(self, length, speed=None, width=None, kind="straight"):
        piece = {"kind": kind, "length": num(length)}
        if kind == "beam":
            piece["width"] = num(self.width)  # a beam keeps the width it is given onto
        elif width is not None and abs(width - self.width) > 1e-6:
            piece["width"] = num(width)
            self.width = float(width)
        self._lay(piece, length, forward=length, speed=speed, barriers=kind != "beam")
        return self

    def crossing(self, length=24.0, speed=None):
        """A crossroads: a side road leaves each way from its middle."""
        piece = {"kind": "intersection", "length": num(length), "crossLength": 24.0}
        self._lay(piece, length, forward=length, speed=speed)
        return self

    def ramp(self, length, rise, speed=None):
        self._level_first()
        self._lay({"kind": "ramp", "length": num(length), "rise": num(rise)}, math.hypot(length, rise),
                  forward=length, rise=rise, level=False, speed=speed)
        return self

    def curve(self, angle, radius, speed=None, bank=0.0):
        """Turns by `angle` degrees (+ right) along an arc of `radius` metres; a `bank` leans the
        road into the turn through its middle."""
        a = math.radians(abs(angle))
        sign = 1.0 if angle > 0 else -1.0
        # Seen from above the arc's box: its quarter points keep the land wide enough around it.
        for f in (0.25, 0.5, 0.75):
            dx, dz = self.dir()
            rx, rz = self.right()
            fx, fz = radius * math.sin(a * f), sign * radius * (1 - math.cos(a * f))
            self._grow(self.x + dx * fx + rx * fz, self.z + dz * fx + rz * fz)
        if bank:
            piece = {"kind": "bankedTurn", "angle": num(angle), "radius": num(radius), "bank": num(sign * abs(bank))}
        else:
            piece = {"kind": "curve", "angle": num(angle), "radius": num(radius)}
        self._lay(piece, a * radius, forward=radius * math.sin(a), side=sign * radius * (1 - math.cos(a)),
                  turn=angle, speed=speed)
        return self

    def gap(self, length, drop, speed):
        """A jump: a kicker, `length` metres of empty space, and a landing `drop` metres lower.
        The landing is wider than the road and falls away under a bus coming down nose first, so
        it meets the deck at a slant instead of digging its nose in; the road then narrows again."""
        self._level_first()
        wide = self.width
        self._lay({"kind": "jump", "length": KICKER, "gap": num(length), "rise": num(-drop), "kicker": 1.2,
                   "width": num(wide + LANDING_WIDER)},
                  KICKER + length, forward=KICKER + length, rise=-drop, level=False, speed=speed, barriers=False)
        self.width = wide + LANDING_WIDER
        self._lay({"kind": "ramp", "length": LANDING, "rise": -LANDING_DROP}, math.hypot(LANDING, LANDING_DROP),
                  forward=LANDING, rise=-LANDING_DROP, level=False, speed=speed)
        self.straight(12.0, speed, width=wide)
        return self

    def beam(self, length, width, speed=None):
        """A narrow steel beam, the road narrowing onto it and widening again after."""
        speed = speed or min(self.speed, 9.0)
        wide = self.width
        self.straight(6.0, speed, width=width)
        self.straight(length, speed, kind="beam")
        self.straight(6.0, speed, width=wide)
        return self

    def set_lane(self, lane):
        """The driving line moves to `lane` over the road that follows (the route blends it)."""
        self.lane_marks.append([len(self.pieces), num(lane)])
        return self

    def dodge(self, lateral, lane, size=2.4, moving=None, speed=None):
        """A hazard block `lateral` metres right of the centre line, passed in `lane`: the line
        moves over first, the block stands where the bus is settled in its lane, and the road runs
        on until the tail has cleared it. Refuses a layout where the bus could touch it."""
        amp = moving[0] if moving else 0.0
        gap = abs(lane - lateral) - size / 2 - amp - BUS_HALF_WIDTH
        edge = self.width / 2 - abs(lane) - BUS_HALF_WIDTH
        if gap < 0.45 or edge < 0.4:
            raise ValueError("level %d: dodge leaves %.2f m to the block and %.2f m to the edge" %
                             (self.level, gap, edge))
        ahead = LANE_BLEND + BUS_HALF_LENGTH + 2.0 + size / 2
        self.set_lane(lane)
        self.obstacle(lateral, ahead, size, moving)
        return self.straight(ahead + size / 2 + BUS_HALF_LENGTH + 3.0, speed)

    def shuttle(self, block_lane, lane, length, size=2.0, speed=4.0):
        """A block running up and down `length` metres of the road in `block_lane` (metres right of
        the centre line) while the bus passes in `lane`: the line moves over first and the road
        runs on until the tail has cleared the block's stretch. Refuses a layout where the bus
        could touch it."""
        gap = abs(lane - block_lane) - size / 2 - BUS_HALF_WIDTH
        edge = self.width / 2 - abs(lane) - BUS_HALF_WIDTH
        if gap < 0.45 or edge < 0.4 or self.width / 2 - abs(block_lane) - size / 2 < 0.0:
            raise ValueError("level %d: shuttle leaves %.2f m to the block and %.2f m to the edge" %
                             (self.level, gap, edge))
        lead = LANE_BLEND + BUS_HALF_LENGTH + size / 2
        self.set_lane(lane)
        self.obstacle(block_lane, lead, size, along=(len(self.pieces), lead, length, speed))
        return self.straight(lead + length + size / 2 + BUS_HALF_LENGTH + 3.0)

    def set_speed(self, speed):
        self.speed = speed
        return self

    def obstacle(self, lateral, ahead=6.0, size=2.4, moving=None, along=None):
        """A hazard block `ahead` metres in front, `lateral` metres right of the centre line,
        swinging across (`moving`: amplitude, period) or running along the road (`along`: piece,
        metres into it, metres run, speed)."""
        dx, dz = self.dir()
        rx, rz = self.right()
        px = self.x + dx * ahead + rx * lateral
        pz = self.z + dz * ahead + rz * lateral
        comps = [
            {"type": "MeshRenderer", "mesh": "box", "pattern": "checker",
             "color": MOVER if moving or along else OBSTACLE},
            {"type": "BoxCollider", "isTrigger": True},
            {"type": "FailReason", "message": "Your bus hit an obstacle."},
        ]
        if moving:
            amp, period = moving
            comps.append({"type": "MovingObstacle", "offset": r3([rx * amp, 0, rz * amp]), "period": period})
        if along:
            piece, at, length, speed = along
            comps.append({"type": "MovingObstacle", "piece": piece, "at": num(at), "along": num(length),
                          "lane": num(lateral), "speed": num(speed)})
        self.hazards.append({
            "name": "Obstacle%02d" % (len(self.hazards) + 1),
            "tag": "GameOver",
            "position": r3([px, self.y + size / 2, pz]),
            "rotation": r3([0, self.heading, 0]),
            "scale": r3([size, size, size]),
            "components": comps,
        })
        return self

    def level_behind(self):
        """Metres of level road without a break that end here."""
        run, at = 0.0, self.dist
        for a, b, level in reversed(self.laid):
            if not level or b < at - 1e-6:
                break
            run += b - a
            at = a
        return run

    def respawn(self):
        """A respawn marker here, with level road laid before and after it as far as the bus needs."""
        short = LEVEL_AROUND_MARKER - self.level_behind()
        if short > 1e-6:
            self.straight(short)
        self.level_until = self.dist + LEVEL_AROUND_MARKER
        self.respawns.append({
            "name": "Respawn%02d" % (len(self.respawns) + 1),
            "tag": "RespawnPoint",
            "position": r3([self.x, self.y + 0.1, self.z]),
            "rotation": r3([0, self.heading, 0]),
            "components": [{"type": "BoxCollider", "isTrigger": True,
                            "size": r3([self.width, 4.0, 2.0]), "center": [0, 2.0, 0]}],
        })
        self.markers.append((self.respawns[-1]["name"], self.dist))
        return self

    def check_markers(self):
        """Refuses a marker that does not have level road under the whole bus."""
        for name, d in self.markers:
            lo, hi = d - LEVEL_AROUND_MARKER, d + LEVEL_AROUND_MARKER
            covered = lo
            for a, b, level in self.laid:
                if b <= lo or a >= hi:
                    continue
                if not level:
                    raise ValueError("level %d: %s at %.1f m stands on a slope at %.1f m" % (self.level, name, d, a))
                covered = max(covered, b)
            if covered < hi - 1e-6:
                raise ValueError("level %d: %s at %.1f m has no road at %.1f m" % (self.level, name, d, covered))

    # --- the prefab ------------------------------------------------------------------------------
    def finish(self):
        self.straight(10)
        fx, fz = self.x, self.z
        self.straight(25, speed=6.0)  # run-out after the line
        finish = {
            "name": "Finish",
            "tag": "LevelComplete",
            "position": r3([fx, self.y, fz]),
            "rotation": r3([0, self.heading, 0]),
            "components": [{"type": "BoxCollider", "isTrigger": True,
                            "size": r3([self.width, 5.0, 3.0]), "center": [0, 2.5, 0]}],
            "children": [
                {"name": "EndPointCamera", "active": False,
                 "position": [9.0, 6.0, 22.0], "rotation": [14.0, -160.0, 0.0],
                 "components": [{"type": "Camera", "fieldOfView": 55, "depth": 5}]},
                {"name": "GatePostL", "position": r3([-self.width / 2 - 0.6, 3.0, 0]), "scale": [0.8, 6.0, 0.8],
                 "components": [{"type": "MeshRenderer", "mesh": "box", "color": FINISH}]},
                {"name": "GatePostR", "position": r3([self.width / 2 + 0.6, 3.0, 0]), "scale": [0.8, 6.0, 0.8],
                 "components": [{"type": "MeshRenderer", "mesh": "box", "color": FINISH}]},
                {"name": "Banner", "position": [0, 6.3, 0], "scale": r3([self.width + 2.0, 1.2, 0.4]),
                 "components": [{"type": "MeshRenderer", "mesh": "box", "pattern": "checker", "color": "#FFFFFF",
                                 "emissive": "#202020"}]},
            ],
        }
        self.check_markers()
        # The autopilot slows to a stop past the line, before the run-out ends.
        if self.speed_marks[-1][0] == len(self.pieces) - 1:
            self.speed_marks[-1][1] = 4.0
        else:
            self.speed_marks.append([len(self.pieces) - 1, 4.0])
        b = self.bounds
        margin = 120.0
        size_x = b[1] - b[0] + 2 * margin
        size_z = b[3] - b[2] + 2 * margin
        void_top = self.min_y - 8.0
        void = {
            "name": "Void",
            "tag": "GameOver",
            "position": r3([(b[0] + b[1]) / 2, void_top - 30.0, (b[2] + b[3]) / 2]),
            "components": [{"type": "BoxCollider", "isTrigger": True, "size": r3([size_x, 60.0, size_z])},
                           {"type": "FailReason", "message": "Your bus went off the route."}],
        }
        return {
            "name": "Level%d" % self.level,
            "components": [{"type": "LevelRoad", "track": {"start": self.start, "pieces": self.pieces},
                            "speeds": self.speed_marks, "lanes": self.lane_marks, "driveFrom": 1},
                           {"type": "AutopilotPath", "points": []},
                           {"type": "LevelLandscape", "kind": landscape_of(self.level), "seed": self.level,
                            "roadWidth": r3([self.width + 2.0])[0]}],
            "children": [
                {"name": "Respawns", "children": self.respawns},
                {"name": "Hazards", "children": [void] + self.hazards},
                finish,
            ],
        }


START_Y = {}

# Four levels to a landscape, in the order the player meets them.
LANDSCAPES = ["hills", "mountains", "canyon", "harbour", "city"]


def landscape_of(n):
    return LANDSCAPES[(n - 1) // 4]


def start_marker(n):
    """Where the bus of level `n` is put down: on the level road at the track's beginning."""
    return {"name": "Start", "position": r3([0, START_Y[n] + 0.6, START_MARKER_AT]), "rotation": [0, 0, 0]}


def level(n, height, width, barriers="none"):
    START_Y[n] = height
    t = Track(n, height, width, barriers)
    t.straight(16, speed=8.0)
    return t


def build():
    L = {}
    # 1: a wide, gentle road with one easy bend.
    L[1] = (level(1, 30, 12, "guardRail").straight(60).respawn().curve(45, 60).straight(60).respawn()
            .curve(-45, 60).straight(80).finish())
    # 2: longer, two bends and a gentle climb.
    L[2] = (level(2, 32, 11, "guardRail").straight(50).respawn().curve(50, 45).ramp(60, 6).straight(40).respawn()
            .curve(-90, 40).straight(60).finish())
    # 3: first obstacles, keep right then left.
    L[3] = (level(3, 34, 10, "guardRail").straight(30).respawn().dodge(-2.5, 2.5).dodge(2.5, -2.5).set_lane(0)
            .straight(10).respawn().curve(70, 40).straight(60).finish())
    # 4: a down and up roller with a bend.
    L[4] = (level(4, 40, 10, "guardRail").straight(30).respawn().ramp(50, -8).straight(20).ramp(50, 8).respawn()
            .curve(-60, 35).straight(40).finish())
    # 5: narrower, S-bends.
    L[5] = (level(5, 36, 9, "lowKerb").straight(30).respawn().curve(80, 30, 10).curve(-80, 30, 10).respawn()
            .straight(20).dodge(-2.2, 2.2).set_lane(0).curve(60, 35).straight(50).finish())
    # 6: first jump.
    L[6] = (level(6, 40, 9, "lowKerb").straight(40).respawn().set_speed(15).gap(6, 0.5, 16).straight(40).respawn()
            .curve(-70, 35).straight(20).dodge(2.2, -2.0).set_lane(0).straight(10).finish())
    # 7: a moving block and a climb.
    L[7] = (level(7, 36, 9, "lowKerb").straight(30).respawn().dodge(-2.4, 2.2, moving=(1.2, 3.0)).set_lane(0)
            .ramp(60, 8).respawn().curve(90, 30, 10).straight(40).finish())
    # 8: short and sharp (the quickest level).
    L[8] = (level(8, 38, 8, "lowKerb").straight(30).respawn().curve(60, 28, 11).straight(20).dodge(1.8, -1.6)
            .set_lane(0).straight(10).finish())
    # 9: hairpin.
    L[9] = (level(9, 42, 9).straight(40).respawn().curve(180, 20, 7, bank=6).straight(40).respawn()
            .dodge(-2.2, 2.0).set_lane(0).curve(-60, 30).straight(30).finish())
    # 10: jump and S.
    L[10] = (level(10, 44, 8).straight(40).respawn().gap(7, 1.0, 16).straight(30).respawn()
             .curve(-70, 26, 10, bank=5).curve(70, 26, 10, bank=5).straight(20)
             .dodge(-2.2, 1.7, size=2.2, moving=(0.9, 2.5)).set_lane(0).finish())
    # 11: long climb to a narrow beam.
    L[11] = (level(11, 40, 8).straight(40).respawn().ramp(80, 10).straight(20).respawn()
             .beam(60, 5.5).straight(20).respawn().crossing().curve(90, 25, 9).straight(40).ramp(60, -8).straight(40).finish())
    # 12: twisty with movers.
    L[12] = (level(12, 46, 8).straight(30).respawn().curve(90, 22, 9)
             .dodge(2.1, -1.6, size=2.2, moving=(0.8, 3.0)).set_lane(0).curve(-90, 22, 9).respawn()
             .shuttle(-1.9, 1.6, 20, size=1.8).set_lane(0).straight(10).gap(6, 0.5, 15).straight(30).finish())
    # 13: double hairpin.
    L[13] = (level(13, 48, 8).straight(40).respawn().curve(180, 18, 6, bank=6).straight(30).respawn()
             .curve(-180, 18, 6, bank=6).straight(30).dodge(-2.0, 1.8).set_lane(0).straight(10).finish())
    # 14: beam and jump.
    L[14] = (level(14, 50, 7.5).straight(40).respawn().beam(50, 5.0).straight(20).respawn().gap(7, 1.0, 16)
             .straight(30).curve(80, 24, 9).straight(40).finish())
    # 15: rollercoaster.
    L[15] = (level(15, 50, 7.5).straight(30).respawn().ramp(40, -8).ramp(40, 8).respawn().ramp(40, -8)
             .ramp(40, 8).respawn().curve(-100, 24, 9).straight(40).finish())
    # 16: movers on a narrow road.
    L[16] = (level(16, 52, 7).straight(40).respawn().dodge(-2.0, 1.5, size=2.0, moving=(0.6, 2.5))
             .dodge(2.0, -1.5, size=2.0, moving=(0.6, 2.2)).set_lane(0).respawn()
             .curve(120, 20, 8).straight(40).gap(6, 0.8, 16).straight(16).crossing().straight(16).finish())
    # 17: long technical run.
    L[17] = (level(17, 54, 7).straight(40).respawn().curve(90, 20, 8).straight(15).beam(50, 5.0).respawn()
             .curve(-90, 20, 8).ramp(50, 8).straight(20).respawn().gap(7, 1.0, 16).straight(30)
             .curve(180, 18, 6).straight(40).finish())
    # 18: narrow beams and hairpin.
    L[18] = (level(18, 56, 6.5).straight(40).respawn().beam(60, 4.8).straight(15).respawn().curve(180, 18, 6)
             .straight(15).beam(50, 4.8).respawn().dodge(-1.7, 1.5, size=1.8, moving=(0.5, 2.0)).set_lane(0)
             .curve(-90, 20, 8).straight(40).finish())
    # 19: jumps in a row.
    L[19] = (level(19, 58, 6.5).straight(40).respawn().gap(6, 0.8, 16).straight(20).respawn().gap(7, 1.0, 16)
             .straight(30).respawn().curve(-120, 18, 7).straight(15).beam(60, 4.6).respawn().ramp(40, -6)
             .straight(40).finish())
    # 20: everything.
    L[20] = (level(20, 60, 6).straight(40).respawn().curve(90, 18, 7).straight(15).beam(60, 4.5).respawn()
             .gap(7, 1.0, 16).straight(30).respawn().curve(180, 18, 6).straight(10)
             .dodge(-1.7, 1.3, size=1.6, moving=(0.45, 2.0)).set_lane(0).respawn().ramp(60, 10)
             .curve(-90, 20, 8).shuttle(-1.5, 1.2, 16, size=1.4).set_lane(0).straight(10).respawn().gap(7, 1.0, 16)
             .straight(30).curve(90, 20, 8)
             .straight(40).finish())
    return L


def main():
    os.makedirs(OUT, exist_ok=True)
    levels = build()
    for n, prefab in levels.items():
        with open(os.path.join(OUT, "level%02d.json" % n), "w") as f:
            json.dump(prefab, f, separators=(",", ":"))
            f.write("\n")
    print("wrote %d levels to %s" % (len(levels), os.path.normpath(OUT)))


if __name__ == "__main__":
    main()
