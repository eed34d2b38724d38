#pragma once

#include "engine/Assets.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "rewards/RewardRequest.h"
#include "ui/PopupManager.h"
#include "util/Utils.h"

#include <functional>
#include <memory>

// Puts one reward of the queue on screen as popup `popupId` (a T built from `prefabPath`, registered
// by registerIt when the game has not yet). Where no screen can show it, the reward is paid at once
// and the line moves on, so a missing popup never holds back a credit.
template <class T>
inline void openRewardPopup(int popupId, const char* prefabPath, void (*registerIt)(),
                            std::shared_ptr<RewardRequest> request, std::function<void(T*)> fill) {
    velmora::system::PopupManager* manager = velmora::system::PopupManager::instance();
    const velmora::system::PopupContext* context =
        manager != nullptr ? manager->popupContext(popupId) : nullptr;
    if (context != nullptr && context->filePath() == prefabPath &&
        !engine::Assets::instance().has(prefabPath))
        registerIt();
    // Without a screen to show it on, the reward is still paid: at once, and its close follows.
    if (manager == nullptr || context == nullptr || engine::World::main() == nullptr ||
        !engine::Assets::instance().has(context->filePath()) || manager->isLoading(popupId)) {
        engine::Log::warn("reward popup {} cannot be shown; its reward is credited without it",
                          velmora::system::popupIdName(popupId));
        // On the next frame, as a popup's credit would come, never inside the opener's own call.
        if (engine::World* world = engine::World::main()) {
            world->post([request] { request->finish(); });
        } else {
            request->finish();
        }
        return;
    }
    auto opened = std::make_shared<bool>(false);
    manager->openPopup<T>(popupId, [opened, fill = std::move(fill)](T* popup) {
        *opened = true;
        fill(popup);
    });
    if (*opened) return;
    // The prefab loads on the next frame; a load that builds nothing never calls back, so the queue
    // checks a moment later and pays the reward itself rather than wait for good.
    std::weak_ptr<RewardRequest> weak = request;
    Utils::leanSetTimeout(2.0f, [weak, popupId] {
        std::shared_ptr<RewardRequest> r = weak.lock();
        velmora::system::PopupManager* m = velmora::system::PopupManager::instance();
        if (!r || r->finished() || RewardPopupQueue::current() != r.get()) return;
        if (m != nullptr &&
            (m->isLoading(popupId) || m->getOpenPopup<velmora::system::Popup>(popupId) != nullptr))
            return;
        engine::Log::warn("reward popup {} never opened; its reward is credited without it",
                          velmora::system::popupIdName(popupId));
        r->finish();
    });
}
