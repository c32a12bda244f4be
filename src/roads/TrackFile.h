#pragma once
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "roads/RoadPiece.h"
#include "roads/TrackChain.h"

namespace sky {

// A track as a level file writes it:
//
//   {"start": {"position": [0, 20, 0], "heading": 0, "width": 12, "bank": 0},
//    "pieces": [{"kind": "straight", "length": 40, "barriers": "guardRail"},
//               {"kind": "curve", "angle": 90, "radius": 35, "left": "concreteWall"},
//               {"kind": "jump", "length": 8, "gap": 14, "rise": -1},
//               {"kind": "path", "points": [[0, 0, 20], [6, 1, 45]]}]}
//
// A piece starts from its kind's maker (RoadPiece::Curve and so on, so "bridge" has guard rails
// and arches unless told otherwise) and then takes every field given, by the names of RoadPiece's
// fields; "barriers" sets both sides. Kinds: straight, curve, sBend, bankedTurn, ramp, jump, beam,
// bridge, tunnel, intersection, path. Barriers: none, guardRail, concreteWall, lowKerb. Supports:
// none, pillars, arches, cables. An unknown kind, field or name, or a value of the wrong type, is an
// error naming the piece and the field; nothing is laid then.
std::optional<RoadPiece> ReadPiece(const nlohmann::json& j, std::string* error);
std::optional<Connector> ReadConnector(const nlohmann::json& j, std::string* error);
std::optional<TrackChain> ReadTrack(const nlohmann::json& j, std::string* error);

// The other way, for an editor saving its work: a piece as the fields that differ from its kind's
// maker, and a track as its start and pieces. ReadTrack(WriteTrack(chain)) lays the same track.
nlohmann::json WritePiece(const RoadPiece& piece);
nlohmann::json WriteConnector(const Connector& c);
nlohmann::json WriteTrack(const TrackChain& chain);

}  // namespace sky
