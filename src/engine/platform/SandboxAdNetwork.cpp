/*
 * Imitates an ad network for a listener: configure() registers zones, requestAd() answers
 * according to the chosen outcome, and showAd() ends in an optional reward and a close. The
 * network's own answers are scheduled through later(), so they arrive after the call has returned.
 * The listener is looked up when an answer fires, so one that has been removed by then is not
 * called.
 */
#include "engine/platform/SandboxAdNetwork.h"

#include "engine/Log.h"
#include "engine/Tween.h"
#include "engine/World.h"

#include <algorithm>
#include <array>
#include <utility>

namespace engine {

namespace {

constexpr std::array<std::pair<SandboxAdNetwork::Outcome, const char*>, 5> kNames = {{
    {SandboxAdNetwork::Outcome::FILL, "fill"},
    {SandboxAdNetwork::Outcome::NO_FILL, "no-fill"},
    {SandboxAdNetwork::Outcome::FAIL, "fail"},
    {SandboxAdNetwork::Outcome::EXPIRE, "expire"},
    {SandboxAdNetwork::Outcome::SILENT, "silent"},
}};

}  // namespace

std::optional<SandboxAdNetwork::Outcome> SandboxAdNetwork::outcomeFromName(const std::string& name) {
    for (const auto& [outcome, text] : kNames) {
        if (name == text) return outcome;
    }
    return std::nullopt;
}

const char* SandboxAdNetwork::toString(Outcome outcome) {
    for (const auto& [value, text] : kNames) {
        if (value == outcome) return text;
    }
    return "unknown";
}

SandboxAdNetwork::SandboxAdNetwork(Outcome outcome) : _outcome(outcome) {}

SandboxAdNetwork::~SandboxAdNetwork() = default;

void SandboxAdNetwork::later(double seconds, std::function<void()> fn) {
    // A weak reference lets a scheduled answer outlive the network: it finds the marker expired
    // and does nothing.
    std::weak_ptr<int> alive = _lifetime;
    auto guarded = [alive, fn = std::move(fn)] {
        if (!alive.expired()) fn();
    };
    World* world = World::main();
    // Without a main world there is nothing to schedule on, so the answer is dropped.
    if (world == nullptr) return;
    // Answers come in the network's own time, never inside the call.
    if (seconds <= 0) {
        world->post(std::move(guarded));
    } else {
        Timer::after(nullptr, seconds, std::move(guarded));
    }
}

void SandboxAdNetwork::configure(const std::string& appId, const std::vector<std::string>& zoneIds) {
    if (appId.empty()) return;
    _configured = true;
    _zones = zoneIds;
    later(0, [this] {
        if (_listener != nullptr) _listener->onConfigurationCompleted();
    });
}

void SandboxAdNetwork::requestAd(const std::string& zoneId) {
    // An unconfigured network or unknown zone fails the request whatever the outcome, even SILENT.
    const bool known = std::find(_zones.begin(), _zones.end(), zoneId) != _zones.end();
    if (!_configured || !known) {
        later(0, [this, zoneId] {
            if (_listener != nullptr) _listener->onRequestFailed(zoneId);
        });
        return;
    }
    switch (_outcome) {
        case Outcome::SILENT: return;
        case Outcome::NO_FILL:
            later(0, [this, zoneId] {
                if (_listener != nullptr) _listener->onRequestFailed(zoneId);
            });
            return;
        case Outcome::FAIL:
            later(FAILURE_SECONDS, [this, zoneId] {
                if (_listener != nullptr) _listener->onRequestFailed(zoneId);
            });
            return;
        case Outcome::FILL:
        case Outcome::EXPIRE: break;
    }
    auto ad = std::make_shared<Ad>();
    ad->zoneId = zoneId;
    ad->id = "sandbox-ad-" + std::to_string(_nextAd++);
    const bool expire = _outcome == Outcome::EXPIRE;
    later(DELIVERY_SECONDS, [this, ad, expire] {
        if (_listener == nullptr) return;
        _listener->onAdDelivered(ad);
        // Checked again because the delivery callback may have removed the listener. The expiry
        // follows in the same step, right after delivery.
        if (expire && _listener != nullptr) _listener->onAdExpiring(ad);
    });
}

void SandboxAdNetwork::showAd(std::shared_ptr<const Ad> ad) {
    if (!ad) return;
    const bool rewarded = isRewardedZone(ad->zoneId);
    if (_outcome == Outcome::EXPIRE) {
        // An expired ad cannot play: the network closes it unwatched.
        later(0, [this, ad] {
            if (_listener != nullptr) _listener->onAdClosed(ad);
        });
        return;
    }
    ++_adsShown;
    // Copies of this closure share the done flag, so the ad is reported closed at most once
    // however often a presenter calls it. The lifetime test comes first, since a presenter may
    // keep the closure longer than the network exists.
    auto closed = [this, ad, rewarded, alive = std::weak_ptr<int>(_lifetime),
                   done = std::make_shared<bool>(false)](bool watchedToTheEnd) {
        if (alive.expired() || *done) return;
        *done = true;
        if (_listener == nullptr) return;
        // The reward comes before the close, and only for a rewarded zone watched to the end;
        // otherwise the listener hears just the close.
        if (watchedToTheEnd && rewarded) _listener->onRewardGranted(ad->zoneId, true, "reward", 1);
        if (_listener != nullptr) _listener->onAdClosed(ad);
    };
    Showing showing{ad, rewarded, rewarded ? REWARDED_VIDEO_SECONDS : INTERSTITIAL_VIDEO_SECONDS, closed};
    if (_presenter) {
        // The presenter now decides when the ad ends: the listener hears nothing until it calls
        // closed.
        _presenter(std::move(showing));
        return;
    }
    // With no presenter, the video's length simply passes and counts as watched to the end.
    later(showing.videoSeconds, [closed] { closed(true); });
}

}  // namespace engine
