#pragma once
#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/time/DateTime.h"
#include "engine/time/DeviceClock.h"
#include "engine/time/Time.h"
#include "services/GameEvent.h"

namespace sky {

// The calendar's singleton and its running clock. The clock is the device's, read again every
// frame: it runs on while the game is paused, and a stalled process or a sleeping machine loses
// none of it (the frame loop caps a frame's step, the device clock has no cap).
template <class T>
class DailyRewardsCore : public Component {
public:
    bool isSingleton = true;
    std::string errorMessage;
    bool isErrorConnect = false;
    DateTime now;
    int maxRetries = 3;
    GameEvent<bool, std::string> onInitialize;
    bool isInitialized = false;

    // The registered calendar; else one among the loaded objects (also inside a closed pop-up);
    // else a new one on an object of its own. Null only when no engine is running.
    static T* Instance() {
        if (T* live = instance_.get()) return live;
        Engine* engine = Engine::TryGet();
        if (!engine) return nullptr;
        if (T* found = engine->FindObjectOfType<T>(true)) {
            instance_ = found;
            return found;
        }
        T* created = engine->CreateObject(T::kDefaultObjectName)->template AddComponent<T>();
        instance_ = created;
        return created;
    }

    void Awake() override {
        if (isSingleton) gameObject().DontDestroyOnLoad();
        if (T* live = instance_.get(); live && live != static_cast<T*>(this)) {
            engine().Destroy(&gameObject());
            return;
        }
        instance_ = static_cast<T*>(this);
    }

    void InitializeDate() {
        now = engine().clock().Now();
        isInitialized = true;
    }
    void RefreshTime() { now = engine().clock().Now(); }
    void TickTime() {
        if (isInitialized) now = engine().clock().Now();
    }

    // "hh:mm:ss" of the span's hour, minute and second components. A negative component keeps
    // its two digits behind the sign ("-01:-30:00"); printf's width would count the sign as one.
    // A span of a day or more shows its whole hours ("47:59:59"): the wait after the clock was
    // set back can be longer than a day, and the countdown must not hide the days.
    static std::string GetFormattedTime(TimeSpan span) {
        auto twoDigits = [](int v) {
            char text[16];
            if (v < 0)
                std::snprintf(text, sizeof text, "-%02d", -v);
            else
                std::snprintf(text, sizeof text, "%02d", v);
            return std::string(text);
        };
        const int hours = span.TotalHours() >= 24.0 ? static_cast<int>(std::min(span.TotalHours(), 1e6)) : span.Hours();
        return twoDigits(hours) + ":" + twoDigits(span.Minutes()) + ":" + twoDigits(span.Seconds());
    }

protected:
    bool IsRegistered() const { return instance_.get() == static_cast<const T*>(this); }

private:
    static inline Ref<T> instance_;
};

}  // namespace sky
