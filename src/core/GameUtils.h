#pragma once
#include <limits>

namespace sky {

// The stored keys and the few numbers the whole game agrees on. The key texts are the stored
// format, spelling included ("Curreny"): changing one loses every player's progress under it.
struct GameUtils {
    GameUtils() = delete;

    static constexpr const char* TAG_CURRENCY = "Curreny";
    static constexpr const char* SELECTED_BIKE = "SelectedBike";
    static constexpr const char* SELECTED_BIKER = "SelectedBiker";
    static constexpr const char* SELECTED_FLAG = "SelectedFlag";
    static constexpr const char* SELECTED_LED = "SelectedLed";
    static constexpr const char* PLAYER_CONTROL = "PlayerControl";
    static constexpr const char* SOUND_VOLUME = "SoundVolume";
    static constexpr const char* QUALITY_LEVEL = "QualityLevel";
    static constexpr const char* GAME_START_COUNT = "GameStartCount";
    static constexpr const char* TOTAL_GAME_OVERS = "_totalGameOvers";
    static constexpr const char* PLAYED_LEVELS = "_playedLevels";
    static constexpr const char* TOTAL_TIME_IN_GAME = "_totalTimeInGame";
    static constexpr const char* TOTAL_BIKES = "_TotalBikes";

    // Per-item suffixes, appended to the item's Name with no separator ("Bus2IsLocked").
    static constexpr const char* TAG_IS_LOCKED = "IsLocked";
    static constexpr const char* TAG_EARNED_STARS = "EarnedStars";
    static constexpr const char* BIKE_POWER = "BikeSpeed";
    static constexpr const char* BIKE_BRAKES = "BikeBrakes";
    static constexpr const char* BIKE_SUSPENSION = "BikeSuspension";
    static constexpr const char* BIKE_NOS = "BikeNos";
    static constexpr const char* POWER_LEVEL = "PowerLevel";
    static constexpr const char* BRAKE_LEVEL = "BrakeLevel";
    static constexpr const char* SUSPENSION_LEVEL = "SuspensionLevel";
    static constexpr const char* NOS_LEVEL = "NosLevel";

    // Reserved in the stored format; nothing reads or writes them.
    static constexpr const char* GAMESTATUS = "GameStatus";
    static constexpr const char* USE_HELMET = "UseHelmet";
    static constexpr const char* USE_LED = "UseLed";
    static constexpr const char* USE_FLAG = "UseFlag";
    static constexpr const char* NUM_PLATE_TEXT = "NumberPlateText";
    static constexpr const char* BIKE_SOUND = "BikeSound";

    static constexpr int START_CURRENCY = 100;
    static constexpr int VIDEO_AD_REWARD = 100;
    static constexpr int MAX_STARS_TO_EARN = 3;
};

// Stored counters and the balance stop at the ends of the int range instead of wrapping round:
// a store edited to INT_MAX must not turn into a negative balance or crash the game.
inline int SaturatingAdd(int a, int b) {
    long long sum = static_cast<long long>(a) + b;
    if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(sum);
}

}  // namespace sky
