#!/usr/bin/env python3
"""Builds the twenty track files (assets/levels/levelNN.json) from short track descriptions.

Each track is a chain of pieces: straight road, curves, ramps, jumps over gaps and narrow beams,
laid out by a turtle that walks forward (+Z at heading 0) and turns. Road tiles stay at most 20 m
long so the wheel rays always find a face close by. Every level gets its start marker with road
behind it, respawn markers along the way (every marker on level road longer than a bus, so a bus put
down there stays put), the void below the track (and obstacles from level 3 on) as hazards, the
finish volume with its finish camera, the path the autopilot follows, and the landscape laid
around it (four levels to each of the five landscapes).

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

ROAD = "#3B3F46"
ROAD_ALT = "#464A52"
EDGE = "#F2B233"
PILLAR = "#9AA3AD"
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
START_MARKER_AT = 8.0
ROAD_BEHIND_START = BUS_HALF_LENGTH + 1.5 * 2 * BUS_HALF_LENGTH


def r3(v):
    return [round(float(x), 3) for x in v]


class Track:
    def __init__(self, level, height, width):
        self.level = level
        self.x, self.y, self.z = 0.0, float(height), 0.0
        self.heading = 0.0  # degrees, 0 = +Z, 90 = +X
        self.width = float(width)
        self.tiles = []
        self.decor = []
        self.respawns = []
        self.hazards = []
        self.path = []  # [x, y, z, speed]
        self.n = 0
        self.lane = 0.0  # lateral offset of the autopilot line (+ = right) being blended to
        self.lane_from = 0.0
        self.lane_since = 0.0  # track distance where the blend to `lane` began
        self.dist = 0.0  # track distance laid so far
        self.speed = 14.0
        self.since_respawn = 0.0
        self.min_y = self.y
        self.bounds = [0.0, 0.0, 0.0, 0.0]
        self.laid = []  # (from, to, rise) in track distance, one entry a road tile
        self.markers = [("Start", START_MARKER_AT)]
        self.level_until = START_MARKER_AT + LEVEL_AROUND_MARKER  # no slope before this distance
        self._lead_in(ROAD_BEHIND_START - START_MARKER_AT)
        self._add_path_point()

    # --- helpers ---------------------------------------------------------------------------------
    def dir(self):
        a = math.radians(self.heading)
        return math.sin(a), math.cos(a)

    def right(self):
        a = math.radians(self.heading + 90)
        return math.sin(a), math.cos(a)

    def _lead_in(self, length):
        """Road behind the track's beginning, where only a reversing bus goes: no autopilot points."""
        dx, dz = self.dir()
        self.x -= dx * length
        self.z -= dz * length
        self.dist = -length
        self._grow(self.x, self.z)
        self._tile(length)

    def _grow(self, x, z):
        b = self.bounds
        b[0], b[1], b[2], b[3] = min(b[0], x), max(b[1], x), min(b[2], z), max(b[3], z)

    def lane_at(self, d):
        f = min(1.0, max(0.0, (d - self.lane_since) / LANE_BLEND))
        f = f * f * (3 - 2 * f)
        return self.lane_from + (self.lane - self.lane_from) * f

    def _add_path_point(self, speed=None):
        rx, rz = self.right()
        lane = self.lane_at(self.dist)
        self.path.append(r3([self.x + rx * lane, self.y + 0.2, self.z + rz * lane]) + [round(speed or self.speed, 2)])

    def _tile(self, length, rise=0.0, width=None, name=None):
        """One road box from the current point, `length` forward, climbing `rise`."""
        width = width or self.width
        dx, dz = self.dir()
        cx = self.x + dx * length / 2
        cz = self.z + dz * length / 2
        cy = self.y + rise / 2 - 0.5
        pitch = -math.degrees(math.atan2(rise, length))
        slope_len = math.hypot(length, rise)
        self.n += 1
        self.laid.append((self.dist, self.dist + length, rise))
        colour = ROAD if self.n % 2 else ROAD_ALT
        self.tiles.append({
            "name": name or "Road%03d" % self.n,
            "position": r3([cx, cy, cz]),
            "rotation": r3([pitch, self.heading, 0]),
            "scale": r3([width, 1.0, slope_len + 0.6]),
            "components": [
                {"type": "MeshRenderer", "mesh": "box", "pattern": "road", "color": colour},
                {"type": "BoxCollider"},
            ],
        })
        # Kerbs: visual only, they mark the edge without tripping the wheels.
        for side in (-1, 1):
            rx, rz = self.right()
            off = side * (width / 2 - 0.15)
            self.decor.append({
                "name": "Kerb%03d%s" % (self.n, "L" if side < 0 else "R"),
                "position": r3([cx + rx * off, cy + 0.6, cz + rz * off]),
                "rotation": r3([pitch, self.heading, 0]),
                "scale": r3([0.3, 0.2, slope_len + 0.6]),
                "components": [{"type": "MeshRenderer", "mesh": "box", "pattern": "edge", "color": EDGE,
                                "castShadows": False}],
            })
        if self.n % 3 == 0 and self.y > 4:
            self.decor.append({
                "name": "Pillar%03d" % self.n,
                "position": r3([cx, (cy - 0.5) / 2, cz]),
                "scale": r3([1.6, cy - 0.5, 1.6]),
                "components": [{"type": "MeshRenderer", "mesh": "cylinder", "color": PILLAR}],
            })
        self.x += dx * length
        self.z += dz * length
        self.y += rise
        self.dist += length
        self.min_y = min(self.min_y, self.y)
        self._grow(self.x, self.z)

    def _walk(self, length, rise=0.0, width=None, speed=None, step=5.0):
        """Lays tiles of at most 20 m, adding autopilot points every `step` metres."""
        if rise != 0.0 and self.dist < self.level_until - 1e-6:
            self._walk(self.level_until - self.dist, 0.0, width, speed)
        remaining = length
        while remaining > 1e-6:
            piece = min(20.0, remaining)
            sub_rise = rise * piece / length
            # autopilot points inside this tile
            sx, sy, sz = self.x, self.y, self.z
            dx, dz = self.dir()
            k = 1
            while k * step < piece - 1e-6:
                f = k * step
                rx, rz = self.right()
                lane = self.lane_at(self.dist + f)
                self.path.append(r3([sx + dx * f + rx * lane, sy + sub_rise * f / piece + 0.2,
                                     sz + dz * f + rz * lane]) + [round(speed or self.speed, 2)])
                k += 1
            self._tile(piece, sub_rise, width)
            self._add_path_point(speed)
            remaining -= piece
            self.since_respawn += piece

    # --- pieces ----------------------------------------------------------------------------------
    def straight(self, length, speed=None, width=None):
        self._walk(length, 0.0, width, speed)
        return self

    def ramp(self, length, rise, speed=None):
        self._walk(length, rise, None, speed)
        return self

    def curve(self, angle, radius, speed=None):
        """Turns by `angle` degrees (+ right) along an arc of `radius` metres."""
        arc = abs(math.radians(angle)) * radius
        pieces = max(2, int(math.ceil(arc / 6.0)))
        step_angle = angle / pieces
        step_len = arc / pieces
        for _ in range(pieces):
            self.heading += step_angle / 2
            self._walk(step_len, 0.0, None, speed, step=step_len)
            self.heading += step_angle / 2
        return self

    def gap(self, length, drop, speed):
        """A jump: a short kicker, empty space, and a landing `drop` metres lower."""
        self._walk(8.0, 1.2, None, speed)
        dx, dz = self.dir()
        self.x += dx * length
        self.z += dz * length
        self.dist += length
        self.y -= drop + 1.2
        self._grow(self.x, self.z)
        self._add_path_point(speed)
        self._walk(12.0, 0.0, None, speed)
        return self

    def beam(self, length, width, speed=None):
        self._walk(length, 0.0, width, speed or min(self.speed, 9.0))
        return self

    def set_lane(self, lane):
        """The driving line moves to `lane` over the next LANE_BLEND metres."""
        self.lane_from = self.lane_at(self.dist)
        self.lane = lane
        self.lane_since = self.dist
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

    def set_speed(self, speed):
        self.speed = speed
        return self

    def obstacle(self, lateral, ahead=6.0, size=2.4, moving=None):
        """A hazard block `ahead` metres in front, `lateral` metres right of the centre line."""
        dx, dz = self.dir()
        rx, rz = self.right()
        px = self.x + dx * ahead + rx * lateral
        pz = self.z + dz * ahead + rz * lateral
        comps = [
            {"type": "MeshRenderer", "mesh": "box", "pattern": "checker", "color": MOVER if moving else OBSTACLE},
            {"type": "BoxCollider", "isTrigger": True},
            {"type": "FailReason", "message": "Your bus hit an obstacle."},
        ]
        if moving:
            amp, period = moving
            comps.append({"type": "MovingObstacle", "offset": r3([rx * amp, 0, rz * amp]), "period": period})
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
        for a, b, rise in reversed(self.laid):
            if rise != 0.0 or b < at - 1e-6:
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
        self.since_respawn = 0.0
        return self

    def check_markers(self):
        """Refuses a marker that does not have level road under the whole bus, and a gap in it."""
        for name, d in self.markers:
            lo, hi = d - LEVEL_AROUND_MARKER, d + LEVEL_AROUND_MARKER
            covered = lo
            for a, b, rise in self.laid:
                if b <= lo or a >= hi:
                    continue
                if rise != 0.0:
                    raise ValueError("level %d: %s at %.1f m stands on a slope at %.1f m" % (self.level, name, d, a))
                if a > covered + 1e-6:
                    break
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
        # Stop the autopilot past the line, before the run-out ends.
        for p in self.path[-5:]:
            p[3] = 4.0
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
            "components": [{"type": "AutopilotPath", "points": [p for p in self.path if True]},
                           {"type": "LevelLandscape", "kind": landscape_of(self.level), "seed": self.level,
                            "roadWidth": r3([self.width + 2.0])[0]}],
            "children": [
                {"name": "Track", "children": self.tiles},
                {"name": "Decor", "children": self.decor},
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


def level(n, height, width):
    START_Y[n] = height
    t = Track(n, height, width)
    t.straight(16, speed=8.0)
    return t


def build():
    L = {}
    # 1: a wide, gentle road with one easy bend.
    L[1] = (level(1, 30, 12).straight(60).respawn().curve(45, 60).straight(60).respawn()
            .curve(-45, 60).straight(80).finish())
    # 2: longer, two bends and a gentle climb.
    L[2] = (level(2, 32, 11).straight(50).respawn().curve(60, 45).ramp(60, 6).straight(40).respawn()
            .curve(-90, 40).straight(60).finish())
    # 3: first obstacles, keep right then left.
    L[3] = (level(3, 34, 10).straight(30).respawn().dodge(-2.5, 2.5).dodge(2.5, -2.5).set_lane(0)
            .straight(10).respawn().curve(70, 40).straight(60).finish())
    # 4: a down and up roller with a bend.
    L[4] = (level(4, 40, 10).straight(30).respawn().ramp(50, -8).straight(20).ramp(50, 8).respawn()
            .curve(-60, 35).straight(40).finish())
    # 5: narrower, S-bends.
    L[5] = (level(5, 36, 9).straight(30).respawn().curve(80, 30, 10).curve(-80, 30, 10).respawn()
            .straight(20).dodge(-2.2, 2.2).set_lane(0).curve(60, 35).straight(50).finish())
    # 6: first jump.
    L[6] = (level(6, 40, 9).straight(40).respawn().set_speed(15).gap(6, 0.5, 16).straight(40).respawn()
            .curve(-70, 35).straight(20).dodge(2.2, -2.0).set_lane(0).straight(10).finish())
    # 7: a moving block and a climb.
    L[7] = (level(7, 36, 9).straight(30).respawn().dodge(-2.4, 2.2, moving=(1.2, 3.0)).set_lane(0)
            .ramp(60, 8).respawn().curve(90, 30, 10).straight(40).finish())
    # 8: short and sharp (the quickest level).
    L[8] = (level(8, 38, 8).straight(30).respawn().curve(60, 28, 11).straight(20).dodge(1.8, -1.6)
            .set_lane(0).straight(10).finish())
    # 9: hairpin.
    L[9] = (level(9, 42, 9).straight(40).respawn().curve(180, 20, 7).straight(40).respawn()
            .dodge(-2.2, 2.0).set_lane(0).curve(-60, 30).straight(30).finish())
    # 10: jump and S.
    L[10] = (level(10, 44, 8).straight(40).respawn().gap(7, 1.0, 16).straight(30).respawn()
             .curve(-70, 26, 10).curve(70, 26, 10).straight(20)
             .dodge(-2.2, 1.7, size=2.2, moving=(0.9, 2.5)).set_lane(0).finish())
    # 11: long climb to a narrow beam.
    L[11] = (level(11, 40, 8).straight(40).respawn().ramp(80, 10).straight(20).respawn()
             .beam(60, 5.5).straight(20).respawn().curve(90, 25, 9).straight(40).ramp(60, -8).straight(40).finish())
    # 12: twisty with movers.
    L[12] = (level(12, 46, 8).straight(30).respawn().curve(90, 22, 9)
             .dodge(2.1, -1.6, size=2.2, moving=(0.8, 3.0)).set_lane(0).curve(-90, 22, 9).respawn()
             .straight(40).gap(6, 0.5, 15).straight(30).finish())
    # 13: double hairpin.
    L[13] = (level(13, 48, 8).straight(40).respawn().curve(180, 18, 6).straight(30).respawn()
             .curve(-180, 18, 6).straight(30).dodge(-2.0, 1.8).set_lane(0).straight(10).finish())
    # 14: beam and jump.
    L[14] = (level(14, 50, 7.5).straight(40).respawn().beam(50, 5.0).straight(20).respawn().gap(8, 1.0, 16)
             .straight(30).curve(80, 24, 9).straight(40).finish())
    # 15: rollercoaster.
    L[15] = (level(15, 50, 7.5).straight(30).respawn().ramp(40, -8).ramp(40, 8).respawn().ramp(40, -8)
             .ramp(40, 8).respawn().curve(-100, 24, 9).straight(40).finish())
    # 16: movers on a narrow road.
    L[16] = (level(16, 52, 7).straight(40).respawn().dodge(-2.0, 1.5, size=2.0, moving=(0.6, 2.5))
             .dodge(2.0, -1.5, size=2.0, moving=(0.6, 2.2)).set_lane(0).respawn()
             .curve(120, 20, 8).straight(40).gap(7, 0.8, 16).straight(40).finish())
    # 17: long technical run.
    L[17] = (level(17, 54, 7).straight(40).respawn().curve(90, 20, 8).straight(15).beam(50, 5.0).respawn()
             .curve(-90, 20, 8).ramp(50, 8).straight(20).respawn().gap(8, 1.0, 16).straight(30)
             .curve(180, 18, 6).straight(40).finish())
    # 18: narrow beams and hairpin.
    L[18] = (level(18, 56, 6.5).straight(40).respawn().beam(60, 4.8).straight(15).respawn().curve(180, 18, 6)
             .straight(15).beam(50, 4.8).respawn().dodge(-1.7, 1.5, size=1.8, moving=(0.5, 2.0)).set_lane(0)
             .curve(-90, 20, 8).straight(40).finish())
    # 19: jumps in a row.
    L[19] = (level(19, 58, 6.5).straight(40).respawn().gap(7, 0.8, 16).straight(20).respawn().gap(8, 1.0, 16)
             .straight(30).respawn().curve(-120, 18, 7).straight(15).beam(60, 4.6).respawn().ramp(40, -6)
             .straight(40).finish())
    # 20: everything.
    L[20] = (level(20, 60, 6).straight(40).respawn().curve(90, 18, 7).straight(15).beam(60, 4.5).respawn()
             .gap(8, 1.0, 16).straight(30).respawn().curve(180, 18, 6).straight(10)
             .dodge(-1.7, 1.3, size=1.6, moving=(0.45, 2.0)).set_lane(0).respawn().ramp(60, 10)
             .curve(-90, 20, 8).straight(20).respawn().gap(8, 1.0, 16).straight(30).curve(90, 20, 8)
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
