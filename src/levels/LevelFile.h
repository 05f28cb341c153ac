#pragma once
// The hand-written level file: a small line format, one statement a line.
//
//   # anything after '#' is a comment
//   lot 8 6                 columns and rows of 1.6-unit cells; row 0 lies next to the road
//   slots 4                 usable parking slots
//   locked 1                slots that start locked (optional, default 0)
//   shuffle 0.5             the queue's shuffleIntensity (optional, default 0.5); "shuffle off" keeps it ordered
//   car A 0 2 up            kind, id, column, row of the vehicle's lowest cell, heading
//   garage G 3 5 up car van the building's cell, the side its door faces, the queued kinds front first
//   tutorial A B C          the tutorial hand's lot vehicles in tap order (optional)
//
// Cars and vans cover two cells along their heading, buses three; a vehicle
// covers one cell across. A garage covers its building cell, and its door
// span - as many cells in front of the door as its longest queued vehicle -
// is where released vehicles stop. Vehicles standing on a door span block
// that garage until they have left.
#include <optional>
#include <string>
#include <vector>

namespace clearlot::levels {

enum class Kind { Car, Van, Bus };
enum class Heading { Up, Down, Left, Right };

struct Cell {
    int col = 0;
    int row = 0;
    bool operator==(const Cell&) const = default;
};

struct VehicleDef {
    Kind kind = Kind::Car;
    std::string id;
    Cell cell;  // lowest column and row it covers
    Heading heading = Heading::Up;
    int line = 0;
};

struct GarageDef {
    std::string id;
    Cell cell;  // the building
    Heading heading = Heading::Up;
    std::vector<Kind> queue;  // front first
    int line = 0;
};

struct LevelDef {
    std::string file;  // as named in errors
    int cols = 0;
    int rows = 0;
    int slots = 0;
    int locked = 0;
    bool canShuffle = true;
    float shuffleIntensity = 0.5f;
    std::vector<VehicleDef> vehicles;
    std::vector<GarageDef> garages;
    // Lot vehicle ids the tutorial hand points at, in tap order; empty: no tutorial.
    std::vector<std::string> tutorial;
};

constexpr float kCell = 1.6f;
constexpr int kMaxCols = 10;
constexpr int kMaxRows = 9;
constexpr int kMaxSlots = 8;      // usable and locked together: the row beside the road
constexpr int kMaxVehicles = 64;  // lot and garages together

int Length(Kind k);  // cells along the heading
int Seats(Kind k);
const char* KindName(Kind k);
const char* HeadingName(Heading h);
float Yaw(Heading h);  // degrees about y; 0 faces the road (+z)
Cell Step(Heading h);  // one cell forward

// The cells a vehicle covers.
std::vector<Cell> Footprint(const VehicleDef& v);
// A garage's door span: where its released vehicles stand.
std::vector<Cell> DoorSpan(const GarageDef& g);
int DoorLength(const GarageDef& g);

struct ParseResult {
    std::optional<LevelDef> level;
    // "file:line: what is wrong", one per problem found; empty on success.
    std::vector<std::string> errors;
    bool ok() const { return level.has_value() && errors.empty(); }
};

// Parses and checks the level: syntax, ranges, the lot's bounds and overlaps.
ParseResult ParseLevel(const std::string& text, const std::string& file);
ParseResult ReadLevelFile(const std::string& path);

// Ids of the lot vehicles that stand on garage `g`'s door span.
std::vector<std::string> DoorBlockers(const LevelDef& level, const GarageDef& g);

}  // namespace clearlot::levels
