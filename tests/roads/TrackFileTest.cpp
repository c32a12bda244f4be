/*
 * Checks the reading and writing of tracks as JSON against chains built directly with the
 * RoadPiece makers. The first test reads a five-piece track, builds the same one in code and
 * compares the two, then writes the built chain out and reads it back. The second feeds in faulty
 * tracks and looks for the expected words in the error that ReadTrack fills in.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "roads/TrackFile.h"

namespace sky {
namespace {

using nlohmann::json;

// The pieces differ in which optional fields they give, so the test covers fields that are set as
// well as fields left to the maker.
TEST(TrackFile, ReadsATrackIntoTheSameChainAsTheMakers) {
    json j = json::parse(R"({
        "start": {"position": [1, 20, 2], "heading": 90, "width": 11, "bank": 0},
        "pieces": [
            {"kind": "straight", "length": 30, "barriers": "guardRail"},
            {"kind": "bankedTurn", "angle": -60, "radius": 45, "bank": 10, "right": "concreteWall"},
            {"kind": "bridge", "length": 70, "supports": "cables", "width": 9},
            {"kind": "jump", "length": 8, "gap": 12, "rise": -1.5, "markings": false},
            {"kind": "path", "points": [[0, 0, 20], [8, 2, 40]]}
        ]})");
    std::string error;
    std::optional<TrackChain> read = ReadTrack(j, &error);
    // Stops the test here, with the reader's message, because everything below dereferences the
    // result.
    ASSERT_TRUE(read) << error;

    TrackChain made({{1, 20, 2}, 90, 11, 0});
    made.Add(RoadPiece::Straight(30).Barriers(Barrier::GuardRail));
    // The file names only the right side of this turn, so the left is expected to be None.
    made.Add(RoadPiece::BankedTurn(-60, 45, 10).Barriers(Barrier::None, Barrier::ConcreteWall));
    made.Add(RoadPiece::Bridge(70, Supports::Cables).Width(9));
    RoadPiece jump = RoadPiece::Jump(8, 12, -1.5f);
    jump.markings = false;
    made.Add(jump);
    made.Add(RoadPiece::Path({{0, 0, 20}, {8, 2, 40}}));

    ASSERT_EQ(read->pieces().size(), made.pieces().size());
    // A misread length or angle shows up in where the chain ends; the loop below covers fields
    // that need not move the end.
    EXPECT_TRUE(read->end().Matches(made.end()));
    for (size_t i = 0; i < made.road().sections.size(); ++i) {
        const RoadSection& a = read->road().sections[i];
        const RoadSection& b = made.road().sections[i];
        EXPECT_EQ(a.left, b.left) << i;
        EXPECT_EQ(a.right, b.right) << i;
        EXPECT_EQ(a.supports, b.supports) << i;
        EXPECT_EQ(a.markings, b.markings) << i;
        EXPECT_EQ(a.deck, b.deck) << i;
    }
    // A bridge keeps its maker's guard rails when the file does not say otherwise.
    EXPECT_EQ(read->road().sections[2].left, Barrier::GuardRail);

    // Written back, only what differs from each maker is there, and it reads as the same track.
    json written = WriteTrack(made);
    // JSON objects compare by key and value whatever the key order, and 70 equals 70.0.
    EXPECT_EQ(written["pieces"][2], json::parse(R"({"kind": "bridge", "length": 70, "supports": "cables", "width": 9})"));
    std::optional<TrackChain> again = ReadTrack(written, &error);
    ASSERT_TRUE(again) << error;
    EXPECT_TRUE(again->end().Matches(made.end(), 1e-4f));
    EXPECT_EQ(again->road().sections.size(), made.road().sections.size());
    // A second write must equal the first, so repeated loading and saving does not drift.
    EXPECT_EQ(WriteTrack(*again), written);
}

TEST(TrackFile, RefusesWhatItCannotLayAndSaysWhere) {
    // The expected text is a fragment found anywhere in the message; pieces are counted from 1, so
    // a fault in the second reads "piece 2".
    struct Case { const char* track; const char* says; };
    std::vector<Case> cases = {
        {R"({"pieces": [{"kind": "loop"}]})", "no such kind of piece: \"loop\""},
        {R"({"pieces": [{"kind": "straight", "lenght": 5}]})", "piece 1: straight: \"lenght\" is not a field"},
        {R"({"pieces": [{"kind": "straight"}, {"kind": "curve", "radius": "wide"}]})",
         "piece 2: curve: \"radius\" must be a number"},
        {R"({"pieces": [{"kind": "curve", "radius": 0}]})", "\"radius\" is out of range"},
        {R"({"pieces": [{"kind": "ramp", "length": -3}]})", "\"length\" is out of range"},
        {R"({"pieces": [{"kind": "straight", "barriers": "fence"}]})", "no such name: \"fence\""},
        {R"({"pieces": [{"kind": "path", "points": [[1, 2]]}]})", "\"points\" must be [x, y, z]"},
        {R"({"start": {"position": [0, 0, 0], "yaw": 3}, "pieces": []})", "start: \"yaw\" is not a field"},
        {R"({"pieces": {}})", "a list of \"pieces\""},
        {R"({"pieces": [], "theme": 1})", "\"theme\" is not a field of a track"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so an earlier message cannot satisfy a later check.
        std::string error;
        // Each track is well-formed JSON, so the refusal comes from ReadTrack and not from the
        // parser, which would throw.
        EXPECT_FALSE(ReadTrack(json::parse(c.track), &error)) << c.track;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.track << " said: " << error;
    }
}

}  // namespace
}  // namespace sky
