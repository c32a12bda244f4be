#pragma once
#include <vector>

#include "roads/RoadPiece.h"
#include "roads/RoadStrip.h"

namespace sky {

// A track laid piece after piece from a start connector: each piece's entry snaps onto the last
// one's exit, and their paths join into one road, so a level is a list of pieces.
//
//   TrackChain chain({{0, 20, 0}, 0, 12});
//   chain.Add(RoadPiece::Straight(40));
//   chain.Add(RoadPiece::Curve(90, 35).Barriers(Barrier::GuardRail));
//   RoadStrip road = chain.road();          // for RoadMesh, and a Route(road.path)
//
// An intersection's side roads come back as sideRoads(), and a branch can be laid on from one of
// its `branches` connectors with a chain of its own.
class TrackChain {
public:
    explicit TrackChain(Connector start);

    // Lays the piece at the end and returns it as laid (in world space).
    const RoadPiece::Laid& Add(const RoadPiece& piece);

    const Connector& start() const { return start_; }
    const Connector& end() const { return end_; }
    const std::vector<RoadPiece::Laid>& pieces() const { return pieces_; }
    // The pieces as they were given, in order: what a level file (WriteTrack) or an editor keeps.
    const std::vector<RoadPiece>& pieceList() const { return given_; }
    // Distance along road().path where piece i begins (i == pieces().size(): the road's length).
    float PieceStart(size_t i) const { return starts_.at(i); }

    // The main road through every piece, sections at their distances along it.
    const RoadStrip& road() const { return road_; }
    // The intersections' side roads, in the order laid.
    std::vector<RoadStrip> sideRoads() const;

private:
    Connector start_, end_;
    std::vector<RoadPiece::Laid> pieces_;
    std::vector<RoadPiece> given_;
    std::vector<float> starts_{0.0f};
    RoadStrip road_;
};

}  // namespace sky
