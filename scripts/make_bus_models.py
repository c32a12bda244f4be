#!/usr/bin/env python3
"""Builds the three bus models and writes them as glTF 2.0 (a .gltf with its .bin beside it).

Writes:
  assets/models/bus1.gltf, bus1.bin   the city bus: yellow, two doors, low floor
  assets/models/bus2.gltf, bus2.bin   the double-decker: red and cream, two decks of windows
  assets/models/bus3.gltf, bus3.bin   the coach: blue on three axles, raked windscreen, chrome trim

Each node holds one mesh, named after what it is ("body", "glass", "wheel", "taillamp"...);
the game keeps it as "busN/<node>". The body, glass and interior are modelled in the bus's own
frame (origin on the ground under the middle of the bus, facing +Z); the wheel and the lamps sit
at the origin, since the bus prefab places one object for each of them.

We model in the game's frame (left-handed, +X right, triangles clockwise seen from outside) and
write glTF's right-handed frame by mirroring X, which also turns the winding counter-clockwise as
glTF expects; the game's loader mirrors it back.

Run it again after changing anything here: python3 scripts/make_bus_models.py
"""
import base64
import json
import math
import os
import struct
import sys

sys.dont_write_bytecode = True

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.join(HERE, "..", "assets")

WHEEL_R = 0.5
WHEEL_X = 1.05
HALF_WIDTH = 1.25


def hexcol(h, a=255):
    h = h.lstrip("#")
    return (int(h[0:2], 16), int(h[2:4], 16), int(h[4:6], 16), a)


# The three buses. Lengths and axles match the driving set-ups in make_gameplay_scene.py, which
# reads them from here. Windows are (z0, z1) along the side; decks are (sill, top) heights.
BUSES = {
    1: {"kind": "city", "length": 11.0, "axles": [3.6, -3.4], "height": 3.15,
        "body": "#F2B705", "lower": "#F2B705", "skirt": "#2B2B2B", "stripe": "#1E1E1E", "roof": "#F5C63A",
        "pillar": "#1B1B1B", "seat": "#2D5BA8", "floor": "#5A5F66", "wall": "#D9D6CC",
        "decks": [(1.32, 2.55)], "screen": (1.05, 2.7), "doors": [(3.9, 5.1), (-0.6, 0.6)],
        "rim": "#C9CDD2", "rake": 0.0, "board": True,
        "bands": [(1.1, 1.2, "#1E1E1E"), (0.7, 0.78, "#1E1E1E")]},
    2: {"kind": "double", "length": 11.5, "axles": [3.9, -3.5], "height": 4.3,
        "body": "#C8231E", "lower": "#C8231E", "skirt": "#5E1411", "stripe": "#F1E9D2", "roof": "#C8231E",
        "pillar": "#161616", "seat": "#7A1E2A", "floor": "#4F4A46", "wall": "#E8E0CC",
        "decks": [(1.3, 2.3), (2.85, 3.85)], "screen": (1.05, 2.35), "doors": [(4.2, 5.3)],
        "rim": "#E6E6E6", "rake": 0.0, "board": True,
        "bands": [(2.3, 2.85, "#F1E9D2"), (1.0, 1.08, "#F1E9D2")]},
    3: {"kind": "coach", "length": 12.0, "axles": [4.3, -3.3, -4.6], "height": 3.4,
        "body": "#1D5AA8", "lower": "#173F7A", "skirt": "#0E2748", "stripe": "#D8DEE6", "roof": "#E7ECF2",
        "pillar": "#0F1620", "seat": "#3A4452", "floor": "#3C4048", "wall": "#B9C1CC",
        "decks": [(1.75, 2.95)], "screen": (1.2, 3.05), "doors": [(4.55, 5.55)],
        "rim": "#DDE3EA", "rake": 0.55, "board": False,
        "bands": [(0.7, 1.0, "#173F7A"), (1.42, 1.6, "#D8DEE6"), (1.6, 1.66, "#E8B53A")]},
}

GLASS_TINT = (150, 185, 205, 255)


# ---- small vector helpers ---------------------------------------------------------------------

def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def mul(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def norm(a):
    n = math.sqrt(dot(a, a))
    return (0.0, 1.0, 0.0) if n < 1e-9 else (a[0] / n, a[1] / n, a[2] / n)


class Mesh:
    """Vertices (position, normal, uv, colour) and triangles in the game's winding."""

    def __init__(self):
        self.v = []
        self.i = []

    def tri(self, pts, normals, color, uvs=None):
        # Stored clockwise seen from outside: the plain cross product of the stored order points
        # inwards, the way the engine's primitives are wound.
        face = cross(sub(pts[1], pts[0]), sub(pts[2], pts[0]))
        outward = add(add(normals[0], normals[1]), normals[2])
        order = (0, 1, 2) if dot(face, outward) < 0 else (0, 2, 1)
        base = len(self.v)
        for k in range(3):
            uv = uvs[k] if uvs else (0.0, 0.0)
            self.v.append((pts[k], norm(normals[k]), uv, color))
        self.i.extend(base + k for k in order)

    def quad(self, pts, normals, color, uvs=None):
        uvs = uvs or [(0, 0), (1, 0), (1, 1), (0, 1)]
        self.tri([pts[0], pts[1], pts[2]], [normals[0], normals[1], normals[2]], color, [uvs[0], uvs[1], uvs[2]])
        self.tri([pts[0], pts[2], pts[3]], [normals[0], normals[2], normals[3]], color, [uvs[0], uvs[2], uvs[3]])

    def flat_quad(self, pts, outward, color, two_sided=False):
        n = norm(outward)
        self.quad(pts, [n] * 4, color)
        if two_sided:
            m = mul(n, -1)
            self.quad(pts, [m] * 4, color)

    def box(self, center, size, color, bottom=True):
        cx, cy, cz = center
        hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
        for axis in range(3):
            for s in (-1, 1):
                if axis == 1 and s < 0 and not bottom:
                    continue
                n = [0.0, 0.0, 0.0]
                n[axis] = float(s)
                u, w = [a for a in range(3) if a != axis]
                pts = []
                for du, dw in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
                    p = [0.0, 0.0, 0.0]
                    p[axis] = s * (hx, hy, hz)[axis]
                    p[u] = du * (hx, hy, hz)[u]
                    p[w] = dw * (hx, hy, hz)[w]
                    pts.append((cx + p[0], cy + p[1], cz + p[2]))
                self.flat_quad(pts, tuple(n), color)

    def transform(self, fn):
        self.v = [(fn(p), n, uv, c) for (p, n, uv, c) in self.v]


# ---- the body shell ---------------------------------------------------------------------------
#
# The shell is a stack of rings: at each height the plan is a rounded rectangle; the rings near
# the roof are inset, which rounds the roof's edges. Insetting a rounded rectangle keeps its
# straight sides where they are and only shrinks the corners, so every ring has its samples at the
# same places along the sides and the windows' edges line up from ring to ring.

CORNER = 0.42


def plan_samples(half_len, side_z, end_x):
    """The loop around the plan as (segment, parameter) pairs, starting at the right side's rear."""
    s = []
    zs = sorted(set([-half_len + CORNER, half_len - CORNER] + [z for z in side_z if abs(z) < half_len - CORNER]))
    for z in zs:
        s.append(("R", z))
    for k in range(1, 6):
        s.append(("FR", k / 6.0))
    xs = sorted(set([HALF_WIDTH - CORNER, -(HALF_WIDTH - CORNER)] + [x for x in end_x if abs(x) < HALF_WIDTH - CORNER]),
                reverse=True)
    for x in xs:
        s.append(("F", x))
    for k in range(1, 6):
        s.append(("FL", k / 6.0))
    for z in reversed(zs):
        s.append(("L", z))
    for k in range(1, 6):
        s.append(("BL", k / 6.0))
    for x in reversed(xs):
        s.append(("B", x))
    for k in range(1, 6):
        s.append(("BR", k / 6.0))
    return s


def plan_point(sample, half_len, inset):
    seg, t = sample
    hw, r = HALF_WIDTH - inset, CORNER - inset
    cx, cz = HALF_WIDTH - CORNER, half_len - CORNER
    if seg == "R":
        return (hw, t), (1.0, 0.0)
    if seg == "L":
        return (-hw, t), (-1.0, 0.0)
    if seg == "F":
        return (t, half_len - inset), (0.0, 1.0)
    if seg == "B":
        return (t, -(half_len - inset)), (0.0, -1.0)
    # corners: angle measured from +X towards +Z
    start = {"FR": 0.0, "FL": 90.0, "BL": 180.0, "BR": 270.0}[seg]
    a = math.radians(start + 90.0 * t)
    ox = cx if seg in ("FR", "BR") else -cx
    oz = cz if seg in ("FR", "FL") else -cz
    return (ox + r * math.cos(a), oz + r * math.sin(a)), (math.cos(a), math.sin(a))


def shell(bus, rings, holes, color_fn, inward=False, deform=None):
    """Builds the quads between consecutive rings. `rings` are (height, inset, normal tilt);
    `holes(sample_a, sample_b, y0, y1)` says where a quad is left open (windows, doors)."""
    half_len = bus["length"] / 2
    m = Mesh()
    samples = bus["_samples"]
    n = len(samples)
    grid = []
    for (y, inset, up) in rings:
        row = []
        for s in samples:
            (x, z), (nx, nz) = plan_point(s, half_len, inset)
            yy = y(s) if callable(y) else y
            side = math.sqrt(max(0.0, 1.0 - up * up))
            nrm = (nx * side, up, nz * side)
            if inward:
                nrm = mul(nrm, -1)
            p = (x, yy, z)
            if deform:
                p = deform(p)
            row.append((p, nrm))
        grid.append(row)
    for k in range(len(rings) - 1):
        for i in range(n):
            j = (i + 1) % n
            a, b = grid[k][i], grid[k][j]
            c, d = grid[k + 1][j], grid[k + 1][i]
            y0, y1 = a[0][1], d[0][1]
            if holes and holes(samples[i], samples[j], y0, y1):
                continue
            center = mul(add(add(a[0], b[0]), add(c[0], d[0])), 0.25)
            m.quad([a[0], b[0], c[0], d[0]], [a[1], b[1], c[1], d[1]], color_fn(center, k))
    return m


def cap(bus, y, inset, up, color, deform=None):
    """A flat lid over a ring (the roof's top, the floor)."""
    half_len = bus["length"] / 2
    m = Mesh()
    pts = []
    for s in bus["_samples"]:
        (x, z), _ = plan_point(s, half_len, inset)
        p = (x, y, z)
        pts.append(deform(p) if deform else p)
    c = (0.0, y, 0.0)
    c = deform(c) if deform else c
    nrm = (0.0, up, 0.0)
    for i in range(len(pts)):
        m.tri([c, pts[i], pts[(i + 1) % len(pts)]], [nrm] * 3, color)
    return m


def merge(*meshes):
    out = Mesh()
    for m in meshes:
        base = len(out.v)
        out.v.extend(m.v)
        out.i.extend(base + k for k in m.i)
    return out


def side_windows(bus):
    """Window spans along each side: between the front corner and the rear corner, broken by
    pillars every ~1.5 m, and on the right side by the doors."""
    half_len = bus["length"] / 2
    z_front = half_len - CORNER - 0.35
    z_rear = -half_len + CORNER + 0.3
    pillar = 0.14
    count = max(1, int(round((z_front - z_rear) / 1.55)))
    step = (z_front - z_rear) / count
    spans = []
    for k in range(count):
        z0 = z_rear + k * step + pillar / 2
        z1 = z_rear + (k + 1) * step - pillar / 2
        spans.append((z0, z1))
    return spans


def body_parts(n):
    bus = BUSES[n]
    half_len = bus["length"] / 2
    top = bus["height"]
    decks = bus["decks"]
    wins = side_windows(bus)
    doors = bus["doors"]
    screen_y0, screen_y1 = bus["screen"]
    screen_half = HALF_WIDTH - CORNER - 0.02
    rear_y0, rear_y1 = decks[-1][0] + 0.1, decks[-1][1] - 0.05

    side_z = [z for w in wins for z in w] + [z for d in doors for z in d]
    arch_r = WHEEL_R + 0.14
    arch_z = []
    for az in bus["axles"]:
        for k in range(-4, 5):
            arch_z.append(az + arch_r * k / 4.0)
    side_z += arch_z
    # The coach's windscreen is one pane; the others have a pillar in the middle.
    end_x = [screen_half, -screen_half, 0.06, -0.06] if bus["kind"] != "coach" else [screen_half, -screen_half]
    end_x += [0.0]
    bus["_samples"] = plan_samples(half_len, side_z, end_x)

    rake = bus["rake"]

    def deform(p):
        # The coach leans its front back above the bumper: the nose slopes into a raked windscreen.
        if rake <= 0.0:
            return p
        x, y, z = p
        zf = half_len - 2.0
        if z <= zf or y <= 1.1:
            return p
        t = min(1.0, (z - zf) / 2.0)
        h = min(1.0, (y - 1.1) / (top - 1.1))
        return (x, y, z - rake * t * (h ** 1.3))

    def arch_bottom(s):
        seg, z = s
        base = 0.42
        if seg not in ("R", "L"):
            return base
        for az in bus["axles"]:
            d = abs(z - az)
            if d < arch_r:
                return max(base, WHEEL_R + math.sqrt(arch_r * arch_r - d * d))
        return base

    # Rings from the skirt to the roof; every window edge is a ring height.
    heights = sorted(set([0.7, 1.0, screen_y0, screen_y1] + [y for d in decks for y in d] + [rear_y0, rear_y1]
                         + [top - 0.45] + [y for b in bus["bands"] for y in b[:2]]))
    rings = [(arch_bottom, 0.05, -0.5)]
    for y in heights:
        if y < top - 0.4:
            rings.append((y, 0.0, 0.0))
    # The roof edge: a quarter round of 0.4 m.
    for k in range(1, 6):
        a = math.radians(90.0 * k / 5.0)
        rings.append((top - 0.4 + 0.4 * math.sin(a), 0.4 * (1 - math.cos(a)), math.sin(a)))

    def in_span(seg_a, seg_b, spans):
        if seg_a[0] != seg_b[0] or seg_a[0] not in ("R", "L"):
            return None
        zm = (seg_a[1] + seg_b[1]) / 2
        for s in spans:
            if s[0] <= zm <= s[1]:
                return s
        return None

    def on_end(seg_a, seg_b, name):
        return seg_a[0] == name and seg_b[0] == name and abs((seg_a[1] + seg_b[1]) / 2) < screen_half

    def pane_hole(a, b, y0, y1):
        ym = (y0 + y1) / 2
        for (s0, s1) in decks:
            if s0 <= ym <= s1 and in_span(a, b, wins):
                return True
        if a[0] == "R" and in_span(a, b, doors) and 0.95 <= ym <= decks[0][1]:
            return True
        if on_end(a, b, "F") and screen_y0 <= ym <= screen_y1:
            if bus["kind"] != "coach" and abs((a[1] + b[1]) / 2) < 0.06:
                return False
            return True
        if len(decks) > 1 and on_end(a, b, "F") and decks[1][0] <= ym <= decks[1][1]:
            return abs((a[1] + b[1]) / 2) >= 0.06
        if on_end(a, b, "B") and rear_y0 <= ym <= rear_y1:
            return True
        return False

    body = hexcol(bus["body"])
    lower = hexcol(bus["lower"])
    skirt = hexcol(bus["skirt"])
    stripe = hexcol(bus["stripe"])
    roof = hexcol(bus["roof"])
    pillar = hexcol(bus["pillar"])
    door_col = hexcol("#2A2F36")
    bands = [(b0, b1, hexcol(c)) for (b0, b1, c) in bus["bands"]]

    def livery(c, k):
        x, y, z = c
        if y < 0.75:
            return skirt
        if abs(x) > HALF_WIDTH - 0.1 and x > 0:
            for d in doors:
                if d[0] - 0.01 <= z <= d[1] + 0.01 and y < decks[0][1] + 0.05:
                    return door_col
        for (s0, s1) in decks:
            if s0 - 0.01 <= y <= s1 + 0.01:
                # Black between the side windows; the corners and the ends keep the paint.
                return pillar if abs(x) > HALF_WIDTH - 0.05 and abs(z) < half_len - CORNER + 0.01 else body
        if y > top - 0.42:
            return roof
        for (b0, b1, col) in bands:
            if b0 <= y <= b1:
                return col
        return body

    outer = shell(bus, rings, pane_hole, livery, deform=deform)
    roof_top = cap(bus, top, 0.4, 1.0, roof, deform=deform)
    floor_under = cap(bus, 1.0, 0.05, -1.0, hexcol("#1A1A1A"))
    body_mesh = merge(outer, roof_top, floor_under)

    # The inside: walls facing in below and above the windows, a floor, a ceiling.
    liner_in = 0.07
    wall = hexcol(bus["wall"])
    in_rings = [(1.05, liner_in, 0.0)]
    # Only the heights where a window starts or ends: the walls are plain.
    edges = sorted(set([y for d in decks for y in d] + [screen_y0, screen_y1, rear_y0, rear_y1]))
    for y in edges:
        if 1.05 < y < top - 0.4:
            in_rings.append((y, liner_in, 0.0))
    in_rings.append((top - 0.12, liner_in, 0.0))
    liner = shell(bus, in_rings, pane_hole, lambda c, k: wall, inward=True, deform=deform)
    floor_col = hexcol(bus["floor"])
    floor = cap(bus, 1.05, liner_in, 1.0, floor_col)
    ceiling = cap(bus, top - 0.12, liner_in, -1.0, wall, deform=deform)
    parts = [liner, floor, ceiling]
    if bus["kind"] == "double":
        mid = (decks[0][1] + decks[1][0]) / 2
        parts.append(cap(bus, mid + 0.1, liner_in, 1.0, floor_col))
        parts.append(cap(bus, mid - 0.1, liner_in, -1.0, wall))
    seat = hexcol(bus["seat"])
    frame = hexcol("#6E737A")
    seats = Mesh()
    floors = [1.05] + ([(decks[0][1] + decks[1][0]) / 2 + 0.1] if bus["kind"] == "double" else [])
    for fy in floors:
        z = -half_len + 1.0
        z_end = half_len - 2.2
        while z < z_end:
            for sx in (-1, 1):
                if sx > 0 and any(d[0] - 0.3 < z < d[1] + 0.3 for d in doors) and fy < 1.5:
                    continue
                x = sx * 0.72
                seats.box((x, fy + 0.25, z), (0.9, 0.14, 0.44), seat, bottom=False)
                seats.box((x, fy + 0.55, z - 0.24), (0.9, 0.6, 0.08), seat, bottom=False)
                seats.box((x, fy + 0.1, z), (0.12, 0.2, 0.12), frame, bottom=False)
            z += 0.85
    parts.append(seats)
    interior = merge(*parts)

    glass = Mesh()
    inset = 0.025
    for (s0, s1) in decks:
        for (z0, z1) in wins:
            for sx in (-1, 1):
                x = sx * (HALF_WIDTH - inset)
                pts = [(x, s0, z0), (x, s0, z1), (x, s1, z1), (x, s1, z0)]
                glass.flat_quad([deform(p) for p in pts], (sx, 0, 0), GLASS_TINT, two_sided=True)
    for (z0, z1) in doors:
        x = HALF_WIDTH - inset
        mid = (z0 + z1) / 2
        for (a0, a1) in ((z0 + 0.05, mid - 0.03), (mid + 0.03, z1 - 0.05)):
            pts = [(x, 0.95, a0), (x, 0.95, a1), (x, decks[0][1], a1), (x, decks[0][1], a0)]
            glass.flat_quad(pts, (1, 0, 0), GLASS_TINT, two_sided=True)
    zf = half_len - inset
    panes = [(-screen_half, screen_half)] if bus["kind"] == "coach" else [(-screen_half, -0.06), (0.06, screen_half)]
    fronts = [(screen_y0, screen_y1)] + ([decks[1]] if len(decks) > 1 else [])
    for (x0, x1), (g0, g1) in [(p, f) for p in panes for f in fronts]:
        pts = [(x0, g0, zf), (x1, g0, zf), (x1, g1, zf), (x0, g1, zf)]
        pts = [deform(p) for p in pts]
        nrm = norm(cross(sub(pts[1], pts[0]), sub(pts[3], pts[0])))
        if nrm[2] < 0:
            nrm = mul(nrm, -1)
        glass.flat_quad(pts, nrm, GLASS_TINT, two_sided=True)
    zb = -half_len + inset
    pts = [(-screen_half, rear_y0, zb), (screen_half, rear_y0, zb), (screen_half, rear_y1, zb),
           (-screen_half, rear_y1, zb)]
    glass.flat_quad(pts, (0, 0, -1), GLASS_TINT, two_sided=True)

    trim = trim_parts(n, deform)
    return body_mesh, glass, interior, trim


def rounded_bar(m, x0, x1, y, z, h, d, color, face):
    """A bumper: a bar along X with its outer face rounded (a half-round of the profile)."""
    segs = 6
    prof = []
    for k in range(segs + 1):
        a = math.pi * (k / segs - 0.5)
        prof.append((y + h / 2 * math.sin(a), z + face * d * math.cos(a), (0.0, math.sin(a), face * math.cos(a))))
    for k in range(segs):
        (ya, za, na), (yb, zb, nb) = prof[k], prof[k + 1]
        m.quad([(x0, ya, za), (x1, ya, za), (x1, yb, zb), (x0, yb, zb)], [na, na, nb, nb], color)
    for x, sx in ((x0, -1.0), (x1, 1.0)):
        for k in range(segs):
            (ya, za, _), (yb, zb, _) = prof[k], prof[k + 1]
            m.tri([(x, y, z), (x, ya, za), (x, yb, zb)], [(sx, 0, 0)] * 3, color)


def trim_parts(n, deform):
    bus = BUSES[n]
    half_len = bus["length"] / 2
    dark = hexcol("#242424")
    chrome = hexcol("#C9CED6")
    m = Mesh()
    bumper = chrome if bus["kind"] == "coach" else dark
    rounded_bar(m, -HALF_WIDTH + 0.05, HALF_WIDTH - 0.05, 0.62, half_len - 0.02, 0.36, 0.16, bumper, 1.0)
    rounded_bar(m, -HALF_WIDTH + 0.05, HALF_WIDTH - 0.05, 0.62, -half_len + 0.02, 0.36, 0.16, bumper, -1.0)
    # Grille between the headlamps.
    gz = half_len + 0.005
    grille = hexcol("#161616")
    for k in range(4):
        y0 = 0.92 + k * 0.07
        m.flat_quad([(-0.55, y0, gz), (0.55, y0, gz), (0.55, y0 + 0.04, gz), (-0.55, y0 + 0.04, gz)], (0, 0, 1),
                    chrome if bus["kind"] == "coach" else grille)
    # Mirrors on arms reaching forward from the front corners.
    my = bus["screen"][1] - 0.2
    for sx in (-1, 1):
        arm_x = sx * (HALF_WIDTH + 0.12)
        m.box((sx * (HALF_WIDTH + 0.06), my + 0.18, half_len - 0.35), (0.14, 0.05, 0.05), dark)
        m.box((arm_x, my, half_len - 0.3), (0.06, 0.4, 0.06), dark)
        m.box((sx * (HALF_WIDTH + 0.22), my - 0.25, half_len - 0.28), (0.2, 0.42, 0.08), dark)
    # Rubbing strip along each side at bumper height, a rain gutter under the roof's edge.
    for sx in (-1, 1):
        x = sx * (HALF_WIDTH + 0.012)
        for (z0, z1) in gaps_between(bus):
            m.flat_quad([(x, 0.78, z0), (x, 0.78, z1), (x, 0.86, z1), (x, 0.86, z0)], (sx, 0, 0),
                        chrome if bus["kind"] == "coach" else dark)
    if bus["board"]:
        pass
    return m


def gaps_between(bus):
    """The spans of the side clear of the wheel arches."""
    half_len = bus["length"] / 2
    arch = WHEEL_R + 0.16
    edges = sorted(bus["axles"])
    spans, z = [], -half_len + CORNER
    for az in edges:
        if az - arch > z:
            spans.append((z, az - arch))
        z = az + arch
    if half_len - CORNER > z:
        spans.append((z, half_len - CORNER))
    return spans


def board(n):
    """The destination board above the windscreen, lit by the prefab's emissive colour."""
    bus = BUSES[n]
    half_len = bus["length"] / 2
    m = Mesh()
    y0 = bus["screen"][1] + 0.06
    z = half_len + 0.006
    m.flat_quad([(-0.75, y0, z), (0.75, y0, z), (0.75, y0 + 0.22, z), (-0.75, y0 + 0.22, z)], (0, 0, 1),
                (255, 255, 255, 255))
    return m


def wheel(n):
    """Tyre and rim about the X axis, the rim's face to +X. The rim's dark holes show it turning."""
    bus = BUSES[n]
    m = Mesh()
    segs = 16
    tyre = hexcol("#141414")
    wall = hexcol("#222222")
    rim = hexcol(bus["rim"])
    hole = hexcol("#3A3E44")
    hw = 0.18
    # Tyre section (radius, x) around, from the inner shoulder to the outer one.
    sect = [(0.33, -hw), (0.44, -hw), (0.49, -hw + 0.03), (0.5, -hw + 0.08), (0.5, hw - 0.08), (0.49, hw - 0.03),
            (0.44, hw), (0.33, hw)]
    # Rim: from the tyre bead inwards to a dished centre and a hub cap.
    rims = [(0.33, hw), (0.30, hw - 0.02), (0.22, hw - 0.05), (0.09, hw - 0.03), (0.06, hw + 0.01), (0.0, hw + 0.01)]

    def ring_pt(r, x, a):
        return (x, r * math.cos(a), r * math.sin(a))

    def revolve(profile, color_fn, out_x):
        for s in range(segs):
            a0, a1 = 2 * math.pi * s / segs, 2 * math.pi * (s + 1) / segs
            for k in range(len(profile) - 1):
                (ra, xa), (rb, xb) = profile[k], profile[k + 1]
                pts = [ring_pt(ra, xa, a0), ring_pt(ra, xa, a1), ring_pt(rb, xb, a1), ring_pt(rb, xb, a0)]
                # Normal: perpendicular to the profile segment, pointing away from the axle/centre.
                dr, dx = rb - ra, xb - xa
                nr, nx = dx, -dr
                if nr * (ra + rb) + nx * (xa + xb) * out_x < 0:
                    nr, nx = -nr, -nx
                ns = []
                for (p, a) in zip(pts, (a0, a1, a1, a0)):
                    ns.append(norm((nx, nr * math.cos(a), nr * math.sin(a))))
                if abs(ra - rb) < 1e-6 and ra < 1e-6:
                    continue
                m.quad(pts, ns, color_fn(s, k))
    revolve(sect, lambda s, k: tyre if 2 <= k <= 4 else wall, 1.0)
    revolve(rims, lambda s, k: hole if (k == 2 and s % 4 == 0) else rim, 1.0)
    # The inner side: a plain dark disc, so the wheel is closed from behind.
    for s in range(segs):
        a0, a1 = 2 * math.pi * s / segs, 2 * math.pi * (s + 1) / segs
        m.tri([(-hw, 0.0, 0.0), ring_pt(0.33, -hw, a0), ring_pt(0.33, -hw, a1)], [(-1, 0, 0)] * 3, wall)
    return m


def lamp(width, height, depth, color, rounded=True):
    """A lamp lens centred on the origin, its face to +Z (the prefab turns the rear ones round)."""
    m = Mesh()
    m.box((0, 0, 0), (width, height, depth), color)
    return m


def headlamps(n):
    bus = BUSES[n]
    half_len = bus["length"] / 2
    m = Mesh()
    lens = (255, 248, 226, 255)
    ring = hexcol("#9AA0A8")
    for sx in (-1, 1):
        x = sx * 0.88
        m.box((x, 0.98, half_len + 0.01), (0.5, 0.22, 0.04), ring)
        m.box((x - sx * 0.1, 0.98, half_len + 0.03), (0.2, 0.16, 0.02), lens)
        m.box((x + sx * 0.12, 0.98, half_len + 0.03), (0.16, 0.14, 0.02), lens)
        # Amber indicator beside each lamp.
        m.box((sx * 1.16, 0.98, half_len - 0.02), (0.1, 0.14, 0.1), hexcol("#F29A1F"))
    return m


# Where the prefab puts the lamps: the rear face, in the bus's frame.
def rear_lamps(n):
    half_len = BUSES[n]["length"] / 2
    z = -half_len - 0.02
    return {"TailLampL": [-1.0, 1.05, z], "TailLampR": [1.0, 1.05, z],
            "ReverseLampL": [-0.62, 0.98, z], "ReverseLampR": [0.62, 0.98, z]}


# ---- glTF writing -----------------------------------------------------------------------------

def to_gltf(nodes, materials, bin_name):
    """nodes: list of (name, Mesh, material index). Returns (gltf dict, bin bytes)."""
    blob = bytearray()
    views, accessors, meshes, gl_nodes = [], [], [], []

    def view(data, target):
        while len(blob) % 4:
            blob.append(0)
        views.append({"buffer": 0, "byteOffset": len(blob), "byteLength": len(data), "target": target})
        blob.extend(data)
        return len(views) - 1

    for name, mesh, mat in nodes:
        pos = bytearray()
        nrm = bytearray()
        uvs = bytearray()
        col = bytearray()
        lo = [1e9] * 3
        hi = [-1e9] * 3
        for (p, n, uv, c) in mesh.v:
            q = (-p[0], p[1], p[2])
            q = tuple(round(v, 5) + 0.0 for v in q)
            pos += struct.pack("<3f", *q)
            nrm += struct.pack("<3f", *(round(-n[0], 5) + 0.0, round(n[1], 5) + 0.0, round(n[2], 5) + 0.0))
            uvs += struct.pack("<2f", *(round(uv[0], 5), round(uv[1], 5)))
            col += struct.pack("<4B", *c)
            fq = struct.unpack("<3f", struct.pack("<3f", *q))
            lo = [min(a, b) for a, b in zip(lo, fq)]
            hi = [max(a, b) for a, b in zip(hi, fq)]
        idx = struct.pack("<%dI" % len(mesh.i), *mesh.i)
        count = len(mesh.v)
        a0 = len(accessors)
        accessors.append({"bufferView": view(pos, 34962), "componentType": 5126, "count": count, "type": "VEC3",
                          "min": lo, "max": hi})
        accessors.append({"bufferView": view(nrm, 34962), "componentType": 5126, "count": count, "type": "VEC3"})
        accessors.append({"bufferView": view(uvs, 34962), "componentType": 5126, "count": count, "type": "VEC2"})
        accessors.append({"bufferView": view(col, 34962), "componentType": 5121, "normalized": True, "count": count,
                          "type": "VEC4"})
        accessors.append({"bufferView": view(idx, 34963), "componentType": 5125, "count": len(mesh.i),
                          "type": "SCALAR"})
        meshes.append({"name": name, "primitives": [{
            "attributes": {"POSITION": a0, "NORMAL": a0 + 1, "TEXCOORD_0": a0 + 2, "COLOR_0": a0 + 3},
            "indices": a0 + 4, "material": mat}]})
        gl_nodes.append({"name": name, "mesh": len(meshes) - 1})
    while len(blob) % 4:
        blob.append(0)
    doc = {
        "asset": {"version": "2.0", "generator": "skybus scripts/make_bus_models.py"},
        "scene": 0,
        "scenes": [{"nodes": list(range(len(gl_nodes)))}],
        "nodes": gl_nodes,
        "meshes": meshes,
        "materials": materials,
        "accessors": accessors,
        "bufferViews": views,
        "buffers": [{"uri": bin_name, "byteLength": len(blob)}],
    }
    return doc, bytes(blob)


MATERIALS = [
    {"name": "paint", "pbrMetallicRoughness": {"baseColorFactor": [1, 1, 1, 1], "metallicFactor": 0.1,
                                               "roughnessFactor": 0.45}},
    {"name": "glass", "alphaMode": "BLEND",
     "pbrMetallicRoughness": {"baseColorFactor": [1, 1, 1, 0.45], "metallicFactor": 0.0, "roughnessFactor": 0.1}},
    {"name": "matte", "pbrMetallicRoughness": {"baseColorFactor": [1, 1, 1, 1], "metallicFactor": 0.0,
                                               "roughnessFactor": 0.9}},
    {"name": "lamp", "emissiveFactor": [0.6, 0.6, 0.6],
     "pbrMetallicRoughness": {"baseColorFactor": [1, 1, 1, 1], "metallicFactor": 0.0, "roughnessFactor": 0.3}},
]


def build(n):
    body, glass, interior, trim = body_parts(n)
    # The shell, its trim and the cabin inside are one mesh: one draw for all that is solid and
    # plain, since each draw costs the software renderer more than a few hundred triangles do.
    nodes = [("body", merge(body, trim, interior), 0), ("glass", glass, 1),
             ("wheel", wheel(n), 2), ("headlamps", headlamps(n), 3),
             # Dim lenses: the prefab's emissive colour is what lights them.
             ("taillamp", lamp(0.3, 0.42, 0.05, (110, 18, 14, 255)), 3),
             ("reverselamp", lamp(0.22, 0.16, 0.05, (120, 122, 124, 255)), 3)]
    if BUSES[n]["board"]:
        nodes.append(("board", board(n), 3))
    return nodes


def triangle_count(n):
    return sum(len(m.i) // 3 for _, m, _ in build(n))


def main():
    out = os.path.join(ASSETS, "models")
    os.makedirs(out, exist_ok=True)
    for n in BUSES:
        doc, blob = to_gltf(build(n), MATERIALS, "bus%d.bin" % n)
        with open(os.path.join(out, "bus%d.gltf" % n), "w") as f:
            json.dump(doc, f, indent=1, sort_keys=True)
            f.write("\n")
        with open(os.path.join(out, "bus%d.bin" % n), "wb") as f:
            f.write(blob)
    if "--stats" in sys.argv:
        for n in BUSES:
            print("bus%d: %d triangles" % (n, triangle_count(n)))


if __name__ == "__main__":
    main()
