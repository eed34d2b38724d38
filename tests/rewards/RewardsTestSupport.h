#pragma once

#include "hud/TopHud.h"
#include "rewards/RewardRequest.h"
#include "ui/PopupTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Passes everything to another store and counts what reached the device: commits of transactions
// and writes made outside any.
class WriteCounter : public engine::Preferences {
public:
    explicit WriteCounter(engine::Preferences& inner) : _inner(inner), _scope(this) {}

    int looseWrites = 0;
    int commits = 0;

    int getInt(const std::string& key, int defaultValue = 0) override {
        return _inner.getInt(key, defaultValue);
    }
    void setInt(const std::string& key, int value) override {
        note();
        _inner.setInt(key, value);
    }
    std::string getString(const std::string& key, const std::string& defaultValue = "") override {
        return _inner.getString(key, defaultValue);
    }
    void setString(const std::string& key, const std::string& value) override {
        note();
        _inner.setString(key, value);
    }
    bool hasKey(const std::string& key) override { return _inner.hasKey(key); }
    void deleteKey(const std::string& key) override {
        note();
        _inner.deleteKey(key);
    }
    void deleteAll() override {
        note();
        _inner.deleteAll();
    }
    void save() override { _inner.save(); }
    void beginTransaction() override { ++_depth; }
    void commitTransaction() override {
        if (_depth > 0 && --_depth == 0) ++commits;
    }
    bool inTransaction() const override { return _depth > 0; }

private:
    void note() {
        if (_depth == 0) ++looseWrites;
    }
    engine::Preferences& _inner;
    int _depth = 0;
    engine::Preferences::ScopedInstance _scope;
};

// A popup world with the top bar, whose fly-to effects are recorded instead of drawn.
class RewardsTest : public ::testing::Test {
protected:
    struct Flight {
        TopHud::PlosionType type;
        int amount;
    };

    RewardsTest() {
        RewardPopupQueue::clear();
        TopHud::setPlosionHook([this](TopHud::PlosionType type, engine::Object*, int amount) {
            flights.push_back({type, amount});
        });
        TopHud::create();
        w.frame();
    }
    ~RewardsTest() override {
        TopHud::setPlosionHook(nullptr);
        RewardPopupQueue::clear();
    }

    static velmora::data::UserInfo* user() { return velmora::data::UserInfo::instance(); }
    void advance(double seconds) { w.world.advance(seconds); }

    // Before the world: popups still up when it goes run their callbacks into these.
    std::vector<Flight> flights;
    // What the openers' callbacks saw, in order.
    std::vector<std::string> calls;
    PopupWorld w;
};
