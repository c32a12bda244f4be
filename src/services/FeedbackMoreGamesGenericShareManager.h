#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace sky {

// Rate, more-games and share: the game's store page, the maker's developer page and the
// platform's plain-text share. Every text comes from the scene; the defaults name what belongs there.
class FeedbackMoreGamesGenericShareManager : public Component {
public:
    // The store's app-details page; the package identifier follows directly.
    static constexpr const char* STORE_DETAILS_PREFIX = "https://skybus.example.com/store/apps/details?id=";

    std::string FeedbackAndroidPackageName;
    std::string DeveloperPageLinkAndroid = "https://skybus.example.com/games";
    std::string GameTitleAndroid = "'Game Title' Here For Generic Share";
    std::string GameSubjectAndroid = "'Game Subject' For Generic Share";
    std::string GameMessageToShareAndroid = "Message + Game Link";

    static void Reflect(TypeBuilder<FeedbackMoreGamesGenericShareManager>& t);

    // The registered service, or a bare one on a new object of the same name when there is none.
    // Null only when no engine is running.
    static FeedbackMoreGamesGenericShareManager* Instance();

    void Awake() override;

    void OpenFeedback();
    void OpenMoreGames();
    void OpenShareIt();

private:
    static inline Ref<FeedbackMoreGamesGenericShareManager> instance;
};

}  // namespace sky
