#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "roads/RoadStrip.h"
#include "roads/Spline.h"

namespace sky {

// Where one piece of road ends and the next begins. Every connector is level along the road (no
// climb), so any piece fits after any other; it may be banked across. Heading is degrees about +Y,
// 0 = +Z, 90 = +X (a positive turn is a right turn).
struct Connector {
    glm::vec3 position{0.0f};  // the centre of the road's surface
    float heading = 0.0f;
    float width = 10.0f;
    float bank = 0.0f;         // degrees, + right edge down

    glm::vec3 forward() const;
    glm::vec3 right() const;
    // The same place facing the other way: the connector that a road joining here head-on starts from.
    Connector Reversed() const;
    // Whether `other` snaps onto this one: same place within `tolerance` metres, same heading
    // (within 0.01°, any number of turns), width and bank.
    bool Matches(const Connector& other, float tolerance = 1e-3f) const;
};

enum class PieceKind { Straight, Curve, SBend, BankedTurn, Ramp, Jump, Beam, Bridge, Tunnel, Intersection, Path };

// One piece of a track, by its parameters. Build one with the makers below and adjust fields as
// needed: RoadPiece::Curve(90, 40).Barriers(Barrier::GuardRail).Rise(3).
//
// Every piece climbs `rise` metres from entry to exit along an S-shaped profile (level at both
// ends; an intersection stays level and a path takes its heights from its points), changes width
// evenly from the entry's to `width` (0 keeps it), and eases from the entry's bank to `exitBank`
// (a banked turn: to `bank` through its middle first).
struct RoadPiece {
    PieceKind kind = PieceKind::Straight;
    float length = 20.0f;      // along the road: straight, ramp, beam, bridge, tunnel, S-bend,
                               // intersection; a jump's kicker
    float angle = 0.0f;        // curve, banked turn: degrees turned, + right
    float radius = 40.0f;      // curve, banked turn
    float offset = 0.0f;       // S-bend: metres moved sideways, + right
    float rise = 0.0f;         // metres up from entry to exit (a jump landing lower: negative)
    float width = 0.0f;        // width at the exit; 0 keeps the entry's
    float bank = 0.0f;         // banked turn: bank held through the middle of the turn
    float exitBank = 0.0f;     // bank at the exit
    float gap = 0.0f;          // jump: open air from the kicker's lip to the landing
    float kicker = 1.2f;       // jump: height of the lip above the entry
    float crossLength = 20.0f; // intersection: length of each side road
    float crossWidth = 0.0f;   // intersection: width of the crossing road; 0 = this road's
    // path: points the road runs through smoothly, in the entry's frame (x right, y up, z forward);
    // it leaves the entry straight ahead and ends level, heading on from the last two points.
    std::vector<glm::vec3> points;
    Barrier left = Barrier::None, right = Barrier::None;
    Supports supports = Supports::Pillars;
    bool markings = true;

    static RoadPiece Straight(float length);
    static RoadPiece Curve(float angle, float radius);
    static RoadPiece SBend(float length, float offset);
    static RoadPiece BankedTurn(float angle, float radius, float bank);
    static RoadPiece Ramp(float length, float rise);
    // A kicker `length` long rising `kicker` m, `gap` m of open air, landing `rise` m from the entry.
    // The landing begins with the deck's square edge: a bus that comes down short or nose first
    // stops dead against it, so lay jumps the bus clears with room to spare (a 6 m gap after a 10 m
    // kicker, landing 1.5 m lower, is cleared from 13 m/s up, and at 12 m/s the bus comes down on
    // the edge).
    static RoadPiece Jump(float length, float gap, float rise = 0.0f, float kicker = 1.2f);
    static RoadPiece Beam(float length, float width = 3.0f);
    static RoadPiece Bridge(float length, Supports supports = Supports::Arches);
    static RoadPiece Tunnel(float length);
    static RoadPiece Intersection(float length, float crossLength = 20.0f);
    static RoadPiece Path(std::vector<glm::vec3> points);

    RoadPiece& Rise(float metres) { rise = metres; return *this; }
    RoadPiece& Width(float metres) { width = metres; return *this; }
    RoadPiece& ExitBank(float degrees) { exitBank = degrees; return *this; }
    RoadPiece& Barriers(Barrier both) { left = right = both; return *this; }
    RoadPiece& Barriers(Barrier l, Barrier r) { left = l; right = r; return *this; }
    RoadPiece& Holds(Supports s) { supports = s; return *this; }

    // The piece laid from `entry`, in world space.
    struct Laid {
        Connector entry, exit;
        std::vector<Connector> branches;  // an intersection's side roads, at their far ends
        Spline path;                      // its stretch of the main road, from entry to exit
        std::vector<RoadSection> sections;  // distances along `path`
        std::vector<RoadStrip> sideRoads;   // an intersection's crossing road, one strip a side
    };
    Laid Lay(const Connector& entry) const;
};

}  // namespace sky
