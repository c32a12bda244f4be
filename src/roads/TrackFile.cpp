/*
 * Reads a track from JSON and writes it back in the same form. ReadTrack checks the outer object,
 * has ReadConnector read the start and ReadPiece each piece, and lays them on a TrackChain once
 * all have been read; WriteTrack goes the other way from the pieces as they were given. Both
 * directions share the name tables and the defaults in Kinds(): the reader fills in what a piece
 * leaves out, the writer leaves out what matches, so changing a default changes what files already
 * written mean. A failed read gives nullopt and a message.
 */
#include "roads/TrackFile.h"

#include <cmath>
#include <map>

namespace sky {

namespace {

using nlohmann::json;

// On failure `out` keeps its value and `why` gets only the end of a sentence; the caller puts the
// field's name before it.
template <typename E>
bool ReadName(const json& v, const std::map<std::string, E>& names, E& out, std::string& why) {
    if (!v.is_string()) {
        why = "must be a name";
        return false;
    }
    auto it = names.find(v.get<std::string>());
    if (it == names.end()) {
        why = "has no such name: \"" + v.get<std::string>() + "\"";
        return false;
    }
    out = it->second;
    return true;
}

bool ReadNumber(const json& v, float& out, std::string& why) {
    if (!v.is_number()) {
        why = "must be a number";
        return false;
    }
    out = v.get<float>();
    return true;
}

// The array and size tests come first, as they make the indexing that follows valid.
bool ReadPoint(const json& v, glm::vec3& out, std::string& why) {
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number()) {
        why = "must be [x, y, z]";
        return false;
    }
    out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
    return true;
}

// These spellings are the file format, for reading and writing alike. A value without an entry
// would be written as an empty name, which ReadName then refuses.
const std::map<std::string, Barrier> kBarriers = {
    {"none", Barrier::None}, {"guardRail", Barrier::GuardRail}, {"concreteWall", Barrier::ConcreteWall},
    {"lowKerb", Barrier::LowKerb}};
const std::map<std::string, Supports> kSupports = {
    {"none", Supports::None}, {"pillars", Supports::Pillars}, {"arches", Supports::Arches},
    {"cables", Supports::Cables}};

// Callers that don't want the message may pass null.
void Fail(std::string* error, const std::string& what) {
    if (error) *error = what;
}

// Each kind by its name, as its maker lays it.
const std::map<std::string, RoadPiece>& Kinds() {
    // Built on the first call and shared from then on. The arguments are the defaults of the
    // format: a bare {"kind": "straight"} is Straight(20).
    static const std::map<std::string, RoadPiece> kKinds = {
        {"straight", RoadPiece::Straight(20)},
        {"curve", RoadPiece::Curve(90, 40)},
        {"sBend", RoadPiece::SBend(40, 4)},
        {"bankedTurn", RoadPiece::BankedTurn(90, 40, 12)},
        {"ramp", RoadPiece::Ramp(30, 3)},
        {"jump", RoadPiece::Jump(8, 10)},
        {"beam", RoadPiece::Beam(20)},
        {"bridge", RoadPiece::Bridge(60)},
        {"tunnel", RoadPiece::Tunnel(40)},
        {"intersection", RoadPiece::Intersection(24)},
        {"path", RoadPiece::Path({})},
    };
    return kKinds;
}

// The numeric fields of a piece by name.
std::map<std::string, float*> Numbers(RoadPiece& p) {
    // The pointers lead into `p` itself, so the map must not outlive it. A field listed here is
    // read, checked to be finite and written with no further code.
    return {{"length", &p.length}, {"angle", &p.angle}, {"radius", &p.radius}, {"offset", &p.offset},
            {"rise", &p.rise}, {"width", &p.width}, {"bank", &p.bank}, {"exitBank", &p.exitBank},
            {"gap", &p.gap}, {"kicker", &p.kicker}, {"crossLength", &p.crossLength}, {"crossWidth", &p.crossWidth}};
}

template <typename E>
std::string NameOf(const std::map<std::string, E>& names, E value) {
    for (const auto& [name, v] : names)
        if (v == value) return name;
    return {};
}

}  // namespace

std::optional<RoadPiece> ReadPiece(const json& j, std::string* error) {
    if (!j.is_object() || !j.contains("kind") || !j["kind"].is_string()) {
        Fail(error, "a piece must be an object with a \"kind\"");
        return std::nullopt;
    }
    std::string kind = j["kind"].get<std::string>();
    auto found = Kinds().find(kind);
    if (found == Kinds().end()) {
        Fail(error, "no such kind of piece: \"" + kind + "\"");
        return std::nullopt;
    }
    // A copy, so the shared defaults stay as they are while the fields below overwrite it.
    RoadPiece p = found->second;
    const std::map<std::string, float*> numbers = Numbers(p);
    for (const auto& [key, value] : j.items()) {
        std::string why;
        bool ok = true;
        if (key == "kind") continue;
        if (auto n = numbers.find(key); n != numbers.end()) ok = ReadNumber(value, *n->second, why);
        else if (key == "left") ok = ReadName(value, kBarriers, p.left, why);
        else if (key == "right") ok = ReadName(value, kBarriers, p.right, why);
        else if (key == "barriers") ok = ReadName(value, kBarriers, p.left, why) && ReadName(value, kBarriers, p.right, why);
        else if (key == "supports") ok = ReadName(value, kSupports, p.supports, why);
        else if (key == "markings") {
            ok = value.is_boolean();
            if (ok) p.markings = value.get<bool>();
            else why = "must be true or false";
        } else if (key == "points") {
            ok = value.is_array();
            if (!ok) why = "must be a list of [x, y, z]";
            // The list replaces the default points instead of adding to them.
            p.points.clear();
            for (size_t i = 0; ok && i < value.size(); ++i) {
                glm::vec3 q;
                ok = ReadPoint(value[i], q, why);
                p.points.push_back(q);
            }
        } else {
            // Unknown keys are errors, so a misspelt field can't quietly leave its default in
            // place.
            ok = false;
            why = "is not a field of a piece";
        }
        if (!ok) {
            Fail(error, kind + ": \"" + key + "\" " + why);
            return std::nullopt;
        }
    }
    // A number such as 1e300 fits JSON's double but not a float. This comes before the range tests
    // because NaN would pass their comparisons.
    for (const auto& [key, value] : numbers)
        if (!std::isfinite(*value)) {
            Fail(error, kind + ": \"" + key + "\" must be a finite number");
            return std::nullopt;
        }
    // Turns need a positive radius and an angle that isn't zero, though it may be negative; other
    // kinds except Path need a positive length. Only the first bad field is named.
    std::string wrong = p.kind == PieceKind::Curve || p.kind == PieceKind::BankedTurn
                            ? (p.radius <= 0.0f ? "radius" : (p.angle == 0.0f ? "angle" : ""))
                            : (p.kind != PieceKind::Path && p.length <= 0.0f ? "length" : "");
    // Zero is allowed for width and gap, but crossLength must be positive for every kind, even
    // those that don't set it.
    if (wrong.empty() && (p.width < 0.0f || p.gap < 0.0f || p.crossLength <= 0.0f))
        wrong = p.width < 0.0f ? "width" : (p.gap < 0.0f ? "gap" : "crossLength");
    if (!wrong.empty()) {
        Fail(error, kind + ": \"" + wrong + "\" is out of range");
        return std::nullopt;
    }
    return p;
}

// Fields left out keep Connector's own defaults.
std::optional<Connector> ReadConnector(const json& j, std::string* error) {
    if (!j.is_object()) {
        Fail(error, "a connector must be an object");
        return std::nullopt;
    }
    Connector c;
    for (const auto& [key, value] : j.items()) {
        std::string why;
        bool ok;
        if (key == "position") ok = ReadPoint(value, c.position, why);
        else if (key == "heading") ok = ReadNumber(value, c.heading, why);
        else if (key == "width") ok = ReadNumber(value, c.width, why);
        else if (key == "bank") ok = ReadNumber(value, c.bank, why);
        else ok = false, why = "is not a field of a connector";
        if (!ok) {
            Fail(error, "start: \"" + key + "\" " + why);
            return std::nullopt;
        }
    }
    return c;
}

std::optional<TrackChain> ReadTrack(const json& j, std::string* error) {
    if (!j.is_object() || !j.contains("pieces") || !j["pieces"].is_array()) {
        Fail(error, "a track must be an object with a list of \"pieces\"");
        return std::nullopt;
    }
    for (const auto& [key, value] : j.items())
        if (key != "start" && key != "pieces") {
            Fail(error, "\"" + key + "\" is not a field of a track");
            return std::nullopt;
        }
    Connector start;
    if (j.contains("start")) {
        std::optional<Connector> c = ReadConnector(j["start"], error);
        if (!c) return std::nullopt;
        start = *c;
    }
    std::vector<RoadPiece> pieces;
    for (size_t i = 0; i < j["pieces"].size(); ++i) {
        std::string why;
        std::optional<RoadPiece> p = ReadPiece(j["pieces"][i], &why);
        if (!p) {
            // Counted from 1 for the reader, and nested: a bad second piece gives: piece 2: curve:
            // "radius" is out of range.
            Fail(error, "piece " + std::to_string(i + 1) + ": " + why);
            return std::nullopt;
        }
        pieces.push_back(*p);
    }
    // Order matters here, since each piece is laid from the exit of the one before.
    TrackChain chain(start);
    for (const RoadPiece& p : pieces) chain.Add(p);
    return chain;
}

json WritePiece(const RoadPiece& piece) {
    // Numbers() needs a piece it can point into for writing, hence the copy.
    RoadPiece p = piece;
    std::string kind;
    for (const auto& [name, maker] : Kinds())
        if (maker.kind == p.kind) kind = name;
    // The kind must be in Kinds(): otherwise the name is still empty and at() throws.
    RoadPiece base = Kinds().at(kind);
    json j = {{"kind", kind}};
    std::map<std::string, float*> mine = Numbers(p), theirs = Numbers(base);
    // Exact comparison is enough: an untouched field still holds the very value of the table, and
    // ReadPiece puts it back from there.
    for (const auto& [key, value] : mine)
        if (*value != *theirs.at(key)) j[key] = *value;
    // One key serves when both sides changed to the same barrier. If only one side differs from
    // the default, the branch below writes that side alone.
    if (p.left == p.right && p.left != base.left) j["barriers"] = NameOf(kBarriers, p.left);
    else {
        if (p.left != base.left) j["left"] = NameOf(kBarriers, p.left);
        if (p.right != base.right) j["right"] = NameOf(kBarriers, p.right);
    }
    if (p.supports != base.supports) j["supports"] = NameOf(kSupports, p.supports);
    if (p.markings != base.markings) j["markings"] = p.markings;
    if (!p.points.empty()) {
        json pts = json::array();
        for (const glm::vec3& q : p.points) pts.push_back({q.x, q.y, q.z});
        j["points"] = pts;
    }
    return j;
}

json WriteConnector(const Connector& c) {
    return {{"position", {c.position.x, c.position.y, c.position.z}}, {"heading", c.heading}, {"width", c.width},
            {"bank", c.bank}};
}

// Uses the pieces as given, not as laid, so reading the result lays them afresh from the same
// start.
json WriteTrack(const TrackChain& chain) {
    json pieces = json::array();
    for (const RoadPiece& p : chain.pieceList()) pieces.push_back(WritePiece(p));
    return {{"start", WriteConnector(chain.start())}, {"pieces", pieces}};
}

}  // namespace sky
