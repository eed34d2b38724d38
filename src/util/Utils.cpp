#include "util/Utils.h"

#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/Ref.h"
#include "engine/World.h"
#include "engine/platform/AppInfo.h"
#include "engine/platform/DeviceInfo.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>

namespace {

engine::Ref<engine::Object> gRootObject;
Utils::ScreenshotHook gScreenshotHook;

// The latest instant a DateTime is asked to hold (9999-12-31 23:59:59.999); far beyond it the
// conversion to whole milliseconds overflows. Instants read from a profile or a reply are clamped.
constexpr double kMaxUnixMs = 253'402'300'799'999.0;

std::string padded(std::int64_t value) {
    return fmt::format("{:02}", value);
}

template <class T>
bool aboutEqual(T a, T b) {
    if ((a > 0 && b < 0) || (a < 0 && b > 0)) return false;
    return std::fabs(std::fabs(a) - std::fabs(b)) <= std::numeric_limits<T>::denorm_min();
}

// The time left until futureTime in the frame `now` is read in; a target in the past counts as now.
TimeSpan remaining(const engine::DateTime& futureTime, const engine::DateTime& now) {
    const engine::DateTime target =
        now.kind == engine::DateTime::Kind::UTC ? futureTime.toUtc() : futureTime.toLocal();
    return TimeSpan::fromMilliseconds(std::max<std::int64_t>(0, target.wallMs - now.wallMs));
}

}  // namespace

TimeSpan TimeSpan::between(const engine::DateTime& from, const engine::DateTime& to) {
    return {to.unixMs() - from.unixMs()};
}

// --- delayed callbacks ----------------------------------------------------------------------

void Utils::setRootObject(engine::Object* root) {
    gRootObject = root != nullptr ? root->ref() : engine::Ref<engine::Object>();
}

engine::Object* Utils::rootObject() {
    if (engine::Object* root = gRootObject.get()) return root;
    engine::World* world = engine::World::main();
    return world != nullptr ? world->persistentRoot() : nullptr;
}

engine::TweenHandle Utils::leanSetTimeout(float timeoutSeconds, std::function<void()> onComplete,
                                          engine::Object* attachToObject) {
    engine::Object* owner = attachToObject != nullptr ? attachToObject : rootObject();
    if (owner == nullptr) {
        engine::Log::error("leanSetTimeout: no object to own the callback");
        return {};
    }
    const double seconds = timeoutSeconds > 0 ? timeoutSeconds : 0.0;  // also catches NaN
    engine::TweenHandle handle = engine::Tween::value(owner, 0.0f, 1.0f, seconds);
    handle.setOnComplete(std::move(onComplete));
    return handle;
}

engine::TweenHandle Utils::leanSetTimeout(engine::Object* attachToObject, float timeoutSeconds,
                                          std::function<void()> onComplete) {
    return leanSetTimeout(timeoutSeconds, std::move(onComplete), attachToObject);
}

void Utils::waitEndOfFrame(std::function<void()> onComplete, engine::Object* owner) {
    if (!onComplete) return;
    engine::World* world =
        owner != nullptr && owner->world() != nullptr ? owner->world() : engine::World::main();
    if (world == nullptr) {
        engine::Log::error("waitEndOfFrame: no world to run in");
        return;
    }
    if (owner == nullptr) {
        world->post(std::move(onComplete));
        return;
    }
    if (owner->isDestroyed()) return;
    world->post([ref = owner->ref(), fn = std::move(onComplete)] {
        if (ref.alive()) fn();
    });
}

// --- chance and words -----------------------------------------------------------------------

int Utils::weightedRandom(const std::vector<float>& values) {
    return weightedRandomIndex(values);
}

int Utils::weightedRandomIndex(const std::vector<float>& values) {
    // Weights that are not a chance (negative, not a number) count as 0.
    auto weight = [](float w) { return std::isfinite(w) && w > 0 ? static_cast<double>(w) : 0.0; };
    double total = 0;
    for (float w : values) total += weight(w);
    if (!(total > 0)) return 0;
    // Scaled by the sum, so weights that do not add up to 1 still keep their proportions; a draw of
    // 0 lands on the first slice that can be drawn, never on one of weight 0.
    const double r = static_cast<double>(engine::Random::value()) * total;
    double sum = 0;
    int last = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double w = weight(values[i]);
        if (w <= 0) continue;
        sum += w;
        last = static_cast<int>(i);
        if (r <= sum) return last;
    }
    // Rounding at the very top of the range.
    return last;
}

std::string Utils::pluralize(const std::string& singularWord, int count) {
    return count == 1 ? singularWord : singularWord + "s";
}

// --- screen shape ---------------------------------------------------------------------------

float Utils::exactAspectRatio() {
    const engine::DeviceInfo* device = engine::DeviceInfo::instance();
    const float w = device != nullptr ? static_cast<float>(device->screenWidth()) : 0.0f;
    const float h = device != nullptr ? static_cast<float>(device->screenHeight()) : 0.0f;
    // A window not laid out yet reports no size; treat it as the reference shape rather than divide by 0.
    if (!(w > 0) || !(h > 0)) return ASPECT_RATIO_16_9;
    return std::max(w, h) / std::min(w, h);
}

float Utils::scaleDelta() {
    return exactAspectRatio() / 1.77762f;
}

float Utils::scaleDeltaUnclamped() {
    return exactAspectRatio() / ASPECT_RATIO_16_9;
}

bool Utils::isWideScreen() {
    return scaleDeltaUnclamped() > WIDE_SCREEN_START_DELTA;
}

bool Utils::hasNotch() {
    const engine::DeviceInfo* device = engine::DeviceInfo::instance();
    if (device == nullptr) return false;
    return !AboutEqual(static_cast<float>(device->safeArea().width),
                       static_cast<float>(device->screenWidth()));
}

bool Utils::IsValidEmail(const std::string& address) {
    // The e-mail forms have always accepted any text containing a match of
    //   [a-z0-9!#$%&amp;'*+/=?^_`{|}~-]+(?:.[a-z0-9!#$%&amp;'*+/=?^_`{|}~-]+)*@
    //   (?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?.)+[a-z0-9](?:[a-z0-9-]*[a-z0-9])?
    // (ECMAScript, case-sensitive, "&amp;" and the unescaped dots included). A backtracking regex
    // engine needs exponential time on it: thirty letters typed without an "@" froze the game for
    // seconds. This walks the same expression as a state machine, one pass over the text, and
    // accepts exactly the same texts.
    enum : unsigned {
        LOCAL = 1u << 0,        // inside the part before "@", may be followed by "@"
        LOCAL_DOT = 1u << 1,    // after the "any character" of the local part
        FIRST_LABEL = 1u << 2,  // a domain label starts; at least one "label + any" must still follow
        FIRST_END = 1u << 3,    // that label ends in a letter or digit
        FIRST_DASH = 1u << 4,   // that label ends in "-" and must go on
        LABEL = 1u << 5,        // a later label starts
        LABEL_END = 1u << 6,    // it ends in a letter or digit: a complete match
        LABEL_DASH = 1u << 7,
    };
    auto isAlnum = [](unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
    auto isLocal = [&](unsigned char c) {
        return isAlnum(c) ||
               std::string_view("!#$%&'*+/=?^_`{|}~-;").find(static_cast<char>(c)) != std::string_view::npos;
    };
    unsigned states = 0;
    for (const char ch : address) {
        const auto c = static_cast<unsigned char>(ch);
        const bool local = isLocal(c), alnum = isAlnum(c), dash = c == '-';
        const bool any = c != '\n' && c != '\r';
        unsigned next = 0;
        // A match may start at any character.
        if (local) next |= LOCAL;
        if (states & LOCAL) {
            if (local) next |= LOCAL;
            if (any) next |= LOCAL_DOT;
            if (c == '@') next |= FIRST_LABEL;
        }
        if ((states & LOCAL_DOT) && local) next |= LOCAL;
        if ((states & FIRST_LABEL) && alnum) next |= FIRST_END;
        if (states & (FIRST_END | FIRST_DASH)) {
            if (alnum) next |= FIRST_END;
            if (dash) next |= FIRST_DASH;
        }
        if ((states & FIRST_END) && any) next |= LABEL;
        if ((states & LABEL) && alnum) next |= LABEL_END;
        if (states & (LABEL_END | LABEL_DASH)) {
            if (alnum) next |= LABEL_END;
            if (dash) next |= LABEL_DASH;
        }
        if ((states & LABEL_END) && any) next |= LABEL;
        if (next & LABEL_END) return true;
        states = next;
    }
    return false;
}

// --- time -----------------------------------------------------------------------------------

engine::DateTime Utils::FromUnixTimeMilliseconds(double unixTime, bool returnUTC) {
    // Garbage from a saved profile or a reply must not become an out-of-range conversion.
    if (std::isnan(unixTime)) unixTime = 0;
    unixTime = std::clamp(unixTime, -kMaxUnixMs, kMaxUnixMs);
    const engine::DateTime utc = engine::DateTime::utc(static_cast<std::int64_t>(std::floor(unixTime)));
    return returnUTC ? utc : utc.toLocal();
}

std::int64_t Utils::ConvertToUnixTimestamp(const engine::DateTime& date) {
    return date.unixMs();
}

std::string Utils::convertTimerString(const engine::DateTime& futureTime) {
    const TimeSpan span = remaining(futureTime, engine::Clock::utcNow());
    std::string text = padded(span.minutes()) + ":" + padded(span.seconds());
    if (span.hours() > 0) text = fmt::format("{}:", span.hours()) + text;
    return text;
}

std::string Utils::convertTimeSpanString(TimeSpan span) {
    // A goal that expired a moment ago must read 00:00, not a string of minus signs.
    if (span.ms < 0) span.ms = 0;
    const std::string mmss = padded(span.minutes()) + ":" + padded(span.seconds());
    if (span.hours() == 0) return mmss;
    return fmt::format("{}:", span.totalHours()) + mmss;
}

std::string Utils::convertTimerString(const engine::DateTime& futureTime, bool showDaysOnly, bool useUTC,
                                      bool showEmptyMinutes) {
    const engine::DateTime now = useUTC ? engine::Clock::utcNow() : engine::Clock::localNow();
    const TimeSpan span = remaining(futureTime, now);
    const std::int64_t days = span.totalDays();
    const int hours = span.hours();
    const int minutes = span.minutes();
    const int seconds = span.seconds();

    if (days > 0) {
        if (showDaysOnly) return fmt::format("{} {}", days, pluralize("Day", static_cast<int>(days)));
        return fmt::format("{}:{}:{}:{}", days, padded(hours), padded(minutes), padded(seconds));
    }
    if (hours > 0) return fmt::format("{}:{}:{}", hours, padded(minutes), padded(seconds));
    if (minutes > 0) return padded(minutes) + ":" + padded(seconds);
    if (showEmptyMinutes) return "00:" + padded(seconds);
    return std::to_string(seconds);
}

// --- numbers --------------------------------------------------------------------------------

bool Utils::AboutEqual(float a, float b) {
    return aboutEqual(a, b);
}
bool Utils::AboutEqual(double a, double b) {
    return aboutEqual(a, b);
}

float Utils::unwrapAngle(float angle) {
    if (angle >= 0) return angle;
    return 360.0f - std::fmod(-angle, 360.0f);
}

// --- diagnostics ----------------------------------------------------------------------------

void Utils::setScreenshotHook(ScreenshotHook hook) {
    gScreenshotHook = std::move(hook);
}

std::string Utils::screenshotPath(const std::string& dataFolder, const engine::DateTime& local) {
    const engine::CalendarTime c = local.calendar();
    return fmt::format("{}/Screenshots/{:02}-{:02}-{}_{:02}-{:02}-{:02}-{}.png", dataFolder, c.month, c.day,
                       c.year, c.hour, c.minute, c.second, c.millisecond);
}

std::string Utils::takeScreenShot(int superSize) {
    if (!gScreenshotHook) {
        engine::Log::warn("screenshot requested but no renderer can capture one");
        return {};
    }
    engine::AppInfo* app = engine::AppInfo::instance();
    if (app == nullptr) {
        engine::Log::warn("screenshot requested but there is no data folder");
        return {};
    }
    const std::string path = screenshotPath(app->dataDirectory().string(), engine::Clock::localNow());
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (ec) {
        engine::Log::error("cannot create the screenshot folder for {}: {}", path, ec.message());
        return {};
    }
    if (!gScreenshotHook(path, superSize < 1 ? 1 : superSize)) {
        engine::Log::error("screenshot to {} failed", path);
        return {};
    }
    engine::Log::info("screenshot saved to {}", path);
    return path;
}

std::string Utils::formatAmount(long long amount) {
    // Unsigned so that the most negative value has a magnitude too.
    const unsigned long long magnitude =
        amount < 0 ? 0ULL - static_cast<unsigned long long>(amount) : static_cast<unsigned long long>(amount);
    const std::string digits = std::to_string(magnitude);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    if (amount < 0) out.push_back('-');
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}
