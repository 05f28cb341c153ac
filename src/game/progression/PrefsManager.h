#pragma once
// The preference-store keys that more than one class reads or writes. Keys
// used in a single place ("RoadLevel", "HasRated") are written where they are used.
#include <string>

namespace clearlot {

class PrefsManager {
public:
    static inline const std::string LevelProgress = "LVLPRGRS";
    static inline const std::string LoadedLevels = "LoadedLevels";
    static inline const std::string TotalCoins = "TotalCoins";
    static inline const std::string giftClaimed = "claim";
    static inline const std::string sortPowerups = "TotalSorts";
    static inline const std::string shufflePowerups = "TotalShuffles";
    static inline const std::string vipPowerups = "Totalvips";
};

}  // namespace clearlot
