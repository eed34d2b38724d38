#pragma once

#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/Tween.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class Object;
}

// A length of time in milliseconds, with the day/hour/minute/second components countdowns show.
// Components of a negative span are negative (or zero), as a subtraction gives them.
struct TimeSpan {
    std::int64_t ms = 0;

    static TimeSpan fromMilliseconds(std::int64_t milliseconds) { return {milliseconds}; }
    static TimeSpan fromSeconds(std::int64_t seconds) { return {seconds * 1000}; }
    static TimeSpan fromHMS(int hours, int minutes, int seconds) {
        return {((static_cast<std::int64_t>(hours) * 60 + minutes) * 60 + seconds) * 1000};
    }
    static TimeSpan between(const engine::DateTime& from, const engine::DateTime& to);

    std::int64_t totalMilliseconds() const { return ms; }
    std::int64_t totalDays() const { return ms / 86'400'000; }
    std::int64_t totalHours() const { return ms / 3'600'000; }
    int days() const { return static_cast<int>(totalDays()); }
    int hours() const { return static_cast<int>(ms / 3'600'000 % 24); }
    int minutes() const { return static_cast<int>(ms / 60'000 % 60); }
    int seconds() const { return static_cast<int>(ms / 1000 % 60); }
    int milliseconds() const { return static_cast<int>(ms % 1000); }

    friend bool operator==(TimeSpan a, TimeSpan b) = default;
    friend auto operator<=>(TimeSpan a, TimeSpan b) = default;
};

// Small shared helpers: delayed callbacks, countdown texts, weighted choice, Unix-time conversion,
// screen-shape tests and the debug log. Stateless apart from the root object and the screenshot hook.
class Utils {
public:
    static constexpr float ASPECT_RATIO_16_9 = 16.0f / 9.0f;
    static constexpr float WIDE_SCREEN_START_DELTA = 1.12f;

    // --- delayed callbacks ------------------------------------------------------------------
    // The owner of callbacks that name none; the application root installs its own object here.
    // Until then (or once it is gone) the persistent root of the main world owns them.
    static void setRootObject(engine::Object* root);
    static engine::Object* rootObject();

    // Calls onComplete once timeoutSeconds of game time have passed. The callback belongs to the owner:
    // cancelling the owner's tweens or destroying it drops the callback.
    static engine::TweenHandle leanSetTimeout(float timeoutSeconds, std::function<void()> onComplete,
                                              engine::Object* attachToObject = nullptr);
    static engine::TweenHandle leanSetTimeout(engine::Object* attachToObject, float timeoutSeconds,
                                              std::function<void()> onComplete);

    // Runs onComplete once the current frame has finished (its updates, tweens and destroys), before
    // anything of the next frame runs. A zero-length tween would fire only after the next frame's
    // updates, a frame too late for layout refreshes, so this goes through the world's posted queue.
    // A destroyed owner drops the call.
    static void waitEndOfFrame(std::function<void()> onComplete, engine::Object* owner = nullptr);

    // --- chance and words -------------------------------------------------------------------
    // Index chosen in proportion to the weights (scaled by their sum); a weight of 0 (or below, or not
    // a number) is never chosen. 0 when no weight is above 0.
    static int weightedRandom(const std::vector<float>& values);
    static int weightedRandomIndex(const std::vector<float>& values);
    static std::string pluralize(const std::string& singularWord, int count);
    // Whole amounts as players see them: thousands separated by commas, no decimals (1,234,567).
    static std::string formatAmount(long long amount);

    // --- screen shape -----------------------------------------------------------------------
    static float scaleDelta();
    static float exactAspectRatio();
    static float scaleDeltaUnclamped();
    static bool isWideScreen();
    static bool hasNotch();

    static bool IsValidEmail(const std::string& address);

    // Sprites are art or file paths that fill their image's rect; a missing texture (empty path)
    // gives no sprite.
    static std::string spriteFromTexture(const std::string& texture) { return texture; }

    // --- time -------------------------------------------------------------------------------
    static engine::DateTime FromUnixTimeMilliseconds(double unixTime, bool returnUTC = true);
    static std::int64_t ConvertToUnixTimestamp(const engine::DateTime& date);

    // [h:]mm:ss until futureTime; days are not shown.
    static std::string convertTimerString(const engine::DateTime& futureTime);
    static std::string convertTimeSpanString(TimeSpan span);
    // d:hh:mm:ss, h:mm:ss, mm:ss or ss until futureTime, or "3 Days" with showDaysOnly.
    static std::string convertTimerString(const engine::DateTime& futureTime, bool showDaysOnly,
                                          bool useUTC = true, bool showEmptyMinutes = true);

    // --- numbers ----------------------------------------------------------------------------
    static bool AboutEqual(float a, float b);
    static bool AboutEqual(double a, double b);
    static float unwrapAngle(float angle);

    // --- diagnostics ------------------------------------------------------------------------
    // Debug-build diagnostics; the shipped build neither formats nor writes anything.
    template <class... A>
    static void log([[maybe_unused]] fmt::format_string<A...> format, [[maybe_unused]] A&&... args) {
#ifdef KENO_DEBUG_LOG
        engine::Log::debug(format, std::forward<A>(args)...);
#endif
    }

    // The renderer installs the capture; it writes a PNG at path, superSize times the screen's
    // resolution, and reports success.
    using ScreenshotHook = std::function<bool(const std::string& path, int superSize)>;
    static void setScreenshotHook(ScreenshotHook hook);
    static std::string screenshotPath(const std::string& dataFolder, const engine::DateTime& local);
    // Returns the path written, or an empty string when nothing was captured.
    static std::string takeScreenShot(int superSize = 1);
};
