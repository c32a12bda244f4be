#include "roads/TrackChain.h"

namespace sky {

TrackChain::TrackChain(Connector start) : start_(start), end_(start) {
    road_.path = Spline(start.position, start.bank);
}

const RoadPiece::Laid& TrackChain::Add(const RoadPiece& piece) {
    RoadPiece::Laid laid = piece.Lay(end_);
    float at = road_.path.length();
    // Append shares the knot at the join: the two pieces meet on the very same point.
    road_.path.Append(laid.path);
    float scale = laid.path.length() > 0.0f ? (road_.path.length() - at) / laid.path.length() : 1.0f;
    for (RoadSection s : laid.sections) {
        s.from = at + s.from * scale;
        s.to = at + s.to * scale;
        road_.sections.push_back(s);
    }
    // Pieces are laid from the analytic exit, not the Bézier's rounding, so long chains do not drift.
    end_ = laid.exit;
    pieces_.push_back(std::move(laid));
    given_.push_back(piece);
    starts_.push_back(road_.path.length());
    return pieces_.back();
}

std::vector<RoadStrip> TrackChain::sideRoads() const {
    std::vector<RoadStrip> out;
    for (const RoadPiece::Laid& p : pieces_) out.insert(out.end(), p.sideRoads.begin(), p.sideRoads.end());
    return out;
}

}  // namespace sky
