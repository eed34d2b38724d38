/*
 * Takes a purchase from the tap on a pack to the credited coins, the server record and the
 * analytics event. The store is given the catalogue's product ids and answers through
 * OnInitialized, ProcessPurchase and OnPurchaseFailed. ProcessPurchase decides whether an order is
 * paid out now, held until login or left with the store; OnPurchaseSucceeded pays it out and notes
 * it in the ledger of credited orders and the outbox of unsent records, which sendRecord works
 * off. Callbacks that use the manager hold a weak_ptr to _lifetime and check it first, because
 * they can run after resetInstance().
 */
#include "store/IAPManager.h"

#include "app/Loading.h"
#include "app/MainGame.h"
#include "engine/Clock.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/platform/Preferences.h"
#include "goals/DailyGoalManager.h"
#include "online/VelmoraWebServices.h"
#include "profile/UserInfo.h"
#include "store/AnalyticsEvents.h"
#include "store/AnalyticsManager.h"
#include "ui/ErrorPopup.h"
#include "util/Utils.h"
#include "wire/PurchaseContext.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

using velmora::data::UserInfo;

std::unique_ptr<IAPManager> IAPManager::_instance;

namespace {

// Unsent server records are tried again this often while the game runs.
constexpr float kResendIntervalSeconds = 60.0f;

// Adds in a wider type and clamps, so INT_MAX plus 1 stays INT_MAX instead of overflowing into a
// negative balance.
int saturatingAdd(int a, int b) {
    const long long sum = static_cast<long long>(a) + b;
    return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

// Text that is missing, unreadable or not an array reads as an empty list, and items that are not
// strings are passed over.
std::vector<std::string> readStringArray(engine::Preferences& preferences, const char* key) {
    std::vector<std::string> values;
    std::optional<engine::Json> json = engine::parseJson(preferences.getString(key, "[]"));
    if (!json || !json->is_array()) return values;
    for (const engine::Json& item : *json) {
        if (item.is_string()) values.push_back(item.get<std::string>());
    }
    return values;
}

std::vector<wire::PurchaseContext> readOutbox(engine::Preferences& preferences) {
    std::vector<wire::PurchaseContext> records;
    std::optional<engine::Json> json = engine::parseJson(preferences.getString(IAPManager::OUTBOX_KEY, "[]"));
    if (!json || !json->is_array()) return records;
    for (const engine::Json& item : *json) {
        wire::PurchaseContext record;
        // A record without an order number could not be found again by sendRecord() or removed
        // after its acknowledgement, so it is dropped here.
        if (engine::fromJson(item, record) && !record.order_number.empty())
            records.push_back(std::move(record));
    }
    return records;
}

// Replaces the whole stored list. Callers read it, change it and write it back, so entries
// readOutbox() passed over disappear with the next write.
void writeOutbox(engine::Preferences& preferences, const std::vector<wire::PurchaseContext>& records) {
    engine::Json json = engine::Json::array();
    for (const wire::PurchaseContext& record : records) json.push_back(engine::toJson(record));
    preferences.setString(IAPManager::OUTBOX_KEY, engine::dumpJson(json));
}

}  // namespace

IAPManager::IAPManager() = default;

// Its timers check _lifetime, so they need no cancelling here, and may not be: at the end of the
// program the world they ran in is already gone.
IAPManager::~IAPManager() = default;

void IAPManager::create() {
    if (_instance) return;
    _instance = std::make_unique<IAPManager>();
    _instance->init(nullptr);
    // Records a crash or a dead connection left behind go out once the player is known to the server.
    UserInfo* user = UserInfo::instance();
    IAPManager* manager = _instance.get();
    if (user->loggedIn()) {
        manager->resendUnsentPurchases();
    } else {
        std::weak_ptr<int> alive = manager->_lifetime;
        // The subscription can outlive the manager, so the raw pointer is touched only after the
        // lifetime check.
        user->UserLoggedInEvent.add([manager, alive] {
            if (alive.expired()) return;
            // Credits first: that adds new records to the outbox and sends them, and the resend
            // after it skips those already in flight.
            manager->creditRestoredAfterLogin();
            manager->resendUnsentPurchases();
        });
    }
}

void IAPManager::resetInstance() {
    _instance.reset();
}

// --- the catalogue ---------------------------------------------------------------------------

const IAPContext* IAPManager::findCatalogueEntry(const std::string& productId) {
    velmora::system::MainGame* game = velmora::system::MainGame::instance();
    if (game == nullptr) return nullptr;
    std::string sku = productId;
    const std::string base = BASE_SKU;
    if (!base.empty()) {
        // Store ids are BASE_SKU followed by the catalogue's sku, as init() builds them. An id
        // without the prefix belongs to no pack; with it cut off, the rest must equal a sku
        // exactly.
        if (!sku.starts_with(base)) return nullptr;
        sku.erase(0, base.size());
    }
    for (const IAPContext& entry : game->iaps()) {
        if (entry.sku() == sku) return &entry;
    }
    return nullptr;
}

void IAPManager::init(std::function<void()> onInit) {
    // Replaces a callback still waiting from an earlier call, so only the latest one runs when the
    // store is ready.
    _onReInit = std::move(onInit);
    std::vector<std::string> ids;
    if (velmora::system::MainGame* game = velmora::system::MainGame::instance()) {
        for (const IAPContext& entry : game->iaps()) ids.push_back(std::string(BASE_SKU) + entry.sku());
    }
    engine::Store* store = engine::Store::instance();
    if (store == nullptr) {
        Utils::log("IAPManager: there is no store on this device");
        // OnInitialized will not come from this call; a purchase waiting for it ends with the
        // time-out set in initiatePurchase().
        return;
    }
    store->initialize(this, ids);
}

// --- buying ----------------------------------------------------------------------------------

void IAPManager::showShopError() {
    velmora::system::ErrorPopup::showMessage(
        "Uh oh!",
        "<b>Look's like there is an issue connecting to the shop!</b> :(\n<size=50><color=white>Please check "
        "your internet connection and try again!</size>\n<color=yellow><size=60>(If the problem persists, "
        "close "
        "the app and open it again, or contact support!)</size></color>",
        "Got it!", "");
}

// Without a controller this starts the store again and calls itself once OnInitialized has one.
// With a controller it sets the time-out and both callbacks, then asks the store to sell the
// product.
void IAPManager::initiatePurchase(const IAPContext& context, OnPurchaseSuccess onSuccess,
                                  OnPurchaseFail onFail) {
    std::weak_ptr<int> alive = _lifetime;
    if (_controller == nullptr) {
        Loading::show(true);
        // A second tap during the wait restarts the time-out, and init() below swaps in its
        // callback, so one purchase starts and not two.
        _reInitTimeout.cancel();
        _reInitTimeout = Utils::leanSetTimeout(REINIT_TIMEOUT_SECONDS, [this, alive] {
            if (alive.expired()) return;
            Loading::show(false);
            // Forgotten, so a store that gets ready after the error message does not start a
            // purchase the player has given up on.
            _onReInit = nullptr;
            showShopError();
        });
        _reInitTimeout.setName(REINIT_TIMER_NAME);
        // The reference may no longer be valid when the store answers, so the callback keeps its
        // own copy.
        IAPContext entry = context;
        init([this, alive, entry, onSuccess = std::move(onSuccess), onFail = std::move(onFail)]() mutable {
            if (alive.expired()) return;
            initiatePurchase(entry, std::move(onSuccess), std::move(onFail));
        });
        return;
    }

    Loading::show(true);
    _purchaseTimeout.cancel();
    _purchaseTimeout = Utils::leanSetTimeout(PURCHASE_TIMEOUT_SECONDS, [this, alive] {
        if (alive.expired()) return;
        // The payment may still come; it is then credited as a restored purchase.
        _onSuccess = nullptr;
        _onFail = nullptr;
        _pendingProductId.clear();
        Loading::show(false);
        showShopError();
    });
    _purchaseTimeout.setName(PURCHASE_TIMER_NAME);
    // Set along with the callbacks before the store is asked, so that a report made from inside
    // that call would find them in place.
    _currentIAPContext = context;
    _pendingProductId = std::string(BASE_SKU) + context.sku();
    // One-shot: whichever runs first clears both, so a late or repeated store report calls no one.
    _onSuccess = [this, alive, onSuccess = std::move(onSuccess)](const IAPContext& entry) {
        Loading::show(false);
        if (!alive.expired()) {
            _purchaseTimeout.cancel();
            _onSuccess = nullptr;
            _onFail = nullptr;
            _pendingProductId.clear();
        }
        // Runs after the clean-up, so a caller that starts another purchase from here does not
        // have its new callbacks and time-out wiped.
        if (onSuccess) onSuccess(entry);
    };
    _onFail = [this, alive, onFail = std::move(onFail)](const IAPContext& entry) {
        Loading::show(false);
        if (!alive.expired()) {
            _purchaseTimeout.cancel();
            _onSuccess = nullptr;
            _onFail = nullptr;
            _pendingProductId.clear();
        }
        if (onFail) onFail(entry);
    };
    _controller->initiatePurchase(_pendingProductId);
}

// --- the store's reports -----------------------------------------------------------------------

void IAPManager::OnInitialized(engine::StoreController* controller) {
    // An active timer means a purchase is waiting behind the loading screen. At a plain start-up
    // there is none, and the screen is left alone.
    if (_reInitTimeout.isActive()) {
        _reInitTimeout.cancel();
        Loading::show(false);
    }
    // Set before the callback, which calls initiatePurchase() again; with no controller that would
    // go back to initialising.
    _controller = controller;
    if (_onReInit) {
        // Moved out first, because the callback may lead to init(), which assigns _onReInit while
        // this one is still running.
        std::function<void()> onReInit = std::move(_onReInit);
        _onReInit = nullptr;
        onReInit();
    }
}

void IAPManager::OnInitializeFailed(engine::StoreInitializationFailure reason) {
    // A purchase waiting on the retry ends by its own time-out.
    Utils::log("IAPManager: the store did not initialise ({})", engine::toString(reason));
}

std::vector<std::string> IAPManager::ledger(engine::Preferences& preferences) {
    return readStringArray(preferences, LEDGER_KEY);
}

engine::PurchaseProcessingResult IAPManager::ProcessPurchase(const engine::StoreProduct& product) {
    engine::Preferences* preferences = engine::Preferences::instance();
    // Checked before the catalogue, so an order already paid is consumed even if its product is no
    // longer listed. An order without a transactionID cannot be looked up and goes on to the
    // checks below.
    if (preferences != nullptr && !product.transactionID.empty()) {
        const std::vector<std::string> credited = ledger(*preferences);
        if (std::find(credited.begin(), credited.end(), product.transactionID) != credited.end()) {
            engine::Log::info("purchase {} of {} was credited before; consumed without paying again",
                              product.transactionID, product.id);
            return engine::PurchaseProcessingResult::COMPLETE;
        }
    }
    if (findCatalogueEntry(product.id) == nullptr) {
        // Consuming it would throw away a payment the player made; a later catalogue may know it.
        engine::Log::warn("purchase {} of unknown product \"{}\" left unconsumed", product.transactionID,
                          product.id);
        return engine::PurchaseProcessingResult::PENDING;
    }
    UserInfo* user = UserInfo::instance();
    if (!user->loggedIn()) {
        // Credited before the server copy is merged, the coins could be overwritten by it.
        const bool known = std::any_of(
            _waitingForLogin.begin(), _waitingForLogin.end(),
            [&](const engine::StoreProduct& p) { return p.transactionID == product.transactionID; });
        // The store may report the same order again before login; it is kept once, or it would be
        // processed twice afterwards.
        if (!known) _waitingForLogin.push_back(product);
        return engine::PurchaseProcessingResult::PENDING;
    }
    if (!OnPurchaseSucceeded(product)) return engine::PurchaseProcessingResult::PENDING;
    return engine::PurchaseProcessingResult::COMPLETE;
}

void IAPManager::creditRestoredAfterLogin() {
    // Taken out of the member first, because ProcessPurchase() adds to that list again if the
    // player turns out not to be logged in.
    std::vector<engine::StoreProduct> waiting = std::move(_waitingForLogin);
    _waitingForLogin.clear();
    for (const engine::StoreProduct& product : waiting) {
        // The store was told PENDING for these, so it has to hear separately that they are done.
        // With no controller the order stays open there, but its ledger entry makes the next
        // report COMPLETE without a second credit.
        if (ProcessPurchase(product) == engine::PurchaseProcessingResult::COMPLETE && _controller != nullptr)
            _controller->confirmPendingPurchase(product);
    }
}

// Pays out one order. Returns false only when the product is not in the catalogue, before anything
// has changed. The callback, profile, ledger and outbox come first, inside the transaction; the
// request to the server, the event and the delayed analytics follow it.
bool IAPManager::OnPurchaseSucceeded(const engine::StoreProduct& product) {
    const IAPContext* found = findCatalogueEntry(product.id);
    if (found == nullptr) return false;
    const IAPContext entry = *found;
    // The answer to the purchase in progress only when it is for the product asked for; anything else
    // (a late payment after a time-out, one left over from an earlier run) has no caller waiting.
    const bool liveCaller = _onSuccess && product.id == _pendingProductId;
    _currentIAPContext = entry;
    if (!liveCaller) {
        std::weak_ptr<int> alive = _lifetime;
        Utils::leanSetTimeout(RESTORED_MESSAGE_DELAY_SECONDS, [] {
            velmora::system::ErrorPopup::showMessage("Purchase Restored!",
                                                     "Looks like your last purchase didn't get "
                                                     "credited.\n\nNo worries! We've restored it for you :)",
                                                     "Woohoo!", "");
        });
    }

    UserInfo* user = UserInfo::instance();
    wire::PurchaseContext record = purchaseContextFor(entry, product);
    // Taken before any change, so the event reports the real difference. A piggy bank pack with
    // 500 coins and 40 tickets reports 540, if nothing else touches the balance meanwhile.
    const int coinsBefore = user->Coins();
    const int powerupsBefore = user->Powerups();
    {
        // The profile with the pack, the ledger entry and the server record reach the device together,
        // so a kill at any point either pays the order and remembers it or does neither.
        engine::Preferences::Transaction transaction;
        if (liveCaller) {
            // The stored callback sets _onSuccess to null while it runs; calling a copy keeps its
            // captures alive until it returns. It runs before the amounts are added, so a balance
            // read inside it is still the old one.
            OnPurchaseSuccess onSuccess = _onSuccess;
            onSuccess(entry);
        }
        if (DailyGoalManager* goals = DailyGoalManager::instance())
            goals->tryCompleteGoal("purchase", Location::NONE, 1, 0);
        user->setCoins(
            saturatingAdd(user->Coins(), entry.getTotalAmountByType(CurrencyContext::CurrencyType::COINS)));
        user->setPowerups(saturatingAdd(user->Powerups(),
                                        entry.getTotalAmountByType(CurrencyContext::CurrencyType::POWERUPS)));
        if (entry.sku() == IAPContext::PIGGY_SKU) {
            // A negative balance (a damaged profile) converts as none.
            user->setCoins(saturatingAdd(user->Coins(), std::max(0, user->Tickets())));
            // Cleared only after the line above has read the tickets into coins.
            user->setTickets(0);
        }
        user->setPurchases(saturatingAdd(user->Purchases(), 1));
        if (engine::Preferences* preferences = engine::Preferences::instance()) {
            // Ledger and outbox both find orders by this id, so an order without one is credited
            // but neither remembered nor sent.
            if (!product.transactionID.empty()) {
                std::vector<std::string> credited = ledger(*preferences);
                credited.push_back(product.transactionID);
                // Drops the oldest entries from the front and keeps the newest kLedgerSize; one
                // entry over the limit removes one.
                if (credited.size() > kLedgerSize)
                    credited.erase(credited.begin(),
                                   credited.end() - static_cast<std::ptrdiff_t>(kLedgerSize));
                preferences->setString(LEDGER_KEY, engine::dumpJson(engine::Json(credited)));
                std::vector<wire::PurchaseContext> outbox = readOutbox(*preferences);
                outbox.push_back(record);
                writeOutbox(*preferences, outbox);
            }
        }
        user->save(true);
    }
    // Follows the transaction, because sendRecord() reads the record back from the outbox and the
    // server should hear only of an order the device has kept.
    if (!product.transactionID.empty()) sendRecord(product.transactionID);
    PurchaseCreditedEvent.raise(entry, product, user->Coins() - coinsBefore, user->Powerups() - powerupsBefore,
                                !liveCaller);

    std::weak_ptr<int> alive = _lifetime;
    // entry and product are captured by value, as both locals and the store's reference may be
    // gone when the timer fires.
    Utils::leanSetTimeout(ANALYTICS_DELAY_SECONDS, [this, alive, entry, product] {
        if (alive.expired()) return;
        RecordPurchaseAnalytics(entry, product);
    });
    return true;
}

void IAPManager::OnPurchaseFailed(const engine::StoreProduct& product, engine::StorePurchaseFailure reason) {
    Utils::log("IAPManager: purchase of {} failed ({})", product.id, engine::toString(reason));
    // After a time-out, or for a product other than the one asked for, nobody is waiting and the
    // failure is only logged.
    if (!_onFail || product.id != _pendingProductId || !_currentIAPContext) return;
    // Called through a copy for the same reason as the success callback: it clears _onFail while
    // running.
    OnPurchaseFail onFail = _onFail;
    onFail(*_currentIAPContext);
}

// --- records -----------------------------------------------------------------------------------

wire::PurchaseContext IAPManager::purchaseContextFor(const IAPContext& context,
                                                     const engine::StoreProduct& product) {
    wire::PurchaseContext record;
    record.order_number = product.transactionID;
    record.purchased = context.sku();
    // The amount of the pack's main type: a COINS pack of 500 gives 500. A NONE pack without NONE
    // entries adds up to 0, and the next line makes that 1.
    record.qty = context.getTotalAmountByType(context.iaptype());
    if (context.iaptype() == CurrencyContext::CurrencyType::NONE) record.qty = saturatingAdd(record.qty, 1);
    record.cost = context.cost();
    record.hacked = false;
    return record;
}

// Sends one outbox record, unless a request for that order is already out. The record leaves the
// outbox only on acknowledgement, so after a failure or a restart it is still there to be sent.
void IAPManager::sendRecord(const std::string& orderNumber) {
    engine::Preferences* preferences = engine::Preferences::instance();
    if (preferences == nullptr) return;
    if (std::find(_recordsInFlight.begin(), _recordsInFlight.end(), orderNumber) != _recordsInFlight.end())
        return;
    std::vector<wire::PurchaseContext> outbox = readOutbox(*preferences);
    auto it = std::find_if(outbox.begin(), outbox.end(),
                           [&](const wire::PurchaseContext& r) { return r.order_number == orderNumber; });
    if (it == outbox.end()) return;
    // Noted before the request, so that finished() has an entry to remove even if the answer came
    // from within the call.
    _recordsInFlight.push_back(orderNumber);
    std::weak_ptr<int> alive = _lifetime;
    auto finished = [this, alive, orderNumber](bool acknowledged) {
        if (alive.expired()) return;
        _recordsInFlight.erase(std::remove(_recordsInFlight.begin(), _recordsInFlight.end(), orderNumber),
                               _recordsInFlight.end());
        engine::Preferences* preferences = engine::Preferences::instance();
        if (preferences == nullptr) return;
        if (acknowledged) {
            // Read afresh, since other orders may have been added or removed while the request was
            // out; writing back the earlier list would undo that.
            std::vector<wire::PurchaseContext> records = readOutbox(*preferences);
            records.erase(
                std::remove_if(records.begin(), records.end(),
                               [&](const wire::PurchaseContext& r) { return r.order_number == orderNumber; }),
                records.end());
            writeOutbox(*preferences, records);
            Utils::log("IAPManager: purchase {} recorded on the server", orderNumber);
            return;
        }
        scheduleResend();
    };
    VelmoraWebServices::instance()->savePurchase(
        *it, [finished] { finished(true); },
        [finished, orderNumber](const std::string& code, const std::string& error) {
            Utils::log("IAPManager: purchase {} not recorded yet ({} {}); sent again later", orderNumber,
                       code, error);
            finished(false);
        });
}

void IAPManager::resendUnsentPurchases() {
    engine::Preferences* preferences = engine::Preferences::instance();
    if (preferences == nullptr) return;
    // Goes through a list read once at the start, so records acknowledged meanwhile do not disturb
    // the loop; sendRecord() looks each one up again and skips those that are gone.
    for (const wire::PurchaseContext& record : readOutbox(*preferences)) sendRecord(record.order_number);
}

void IAPManager::scheduleResend() {
    // One timer serves all failures: if three requests fail within the interval, a single run
    // sends all three again.
    if (_resendTimer.isActive()) return;
    std::weak_ptr<int> alive = _lifetime;
    _resendTimer = Utils::leanSetTimeout(kResendIntervalSeconds, [this, alive] {
        if (alive.expired()) return;
        resendUnsentPurchases();
    });
}

std::size_t IAPManager::unsentPurchases() const {
    engine::Preferences* preferences = engine::Preferences::instance();
    // Includes records whose request is still waiting for an answer.
    return preferences == nullptr ? 0 : readOutbox(*preferences).size();
}

// --- analytics ---------------------------------------------------------------------------------

std::string IAPManager::levelBucket(int level) {
    if (level < 3) return "<= 2";
    if (level < 6) return "<= 5";
    if (level <= 10) return "<= 10";
    return "> 10";
}

std::string IAPManager::daysFromStartBucket(std::optional<int> days) {
    if (!days) return "null";
    // The first limit that is large enough wins, so the list must stay in ascending order: 4 days
    // gives "<= 5", 29 gives "> 28". Zero and negative counts fall under "<= 1".
    for (int limit : {1, 3, 5, 7, 14, 21, 28}) {
        if (*days <= limit) return "<= " + std::to_string(limit);
    }
    return "> 28";
}

void IAPManager::RecordPurchaseAnalytics(const IAPContext& context, const engine::StoreProduct& product) {
    AnalyticsManager::LogPurchaseEvent(&context, &product);
    UserInfo* user = UserInfo::instance();
    // OnPurchaseSucceeded() has already counted this purchase, so a first one shows as 1 here, not
    // 0.
    if (user->Purchases() != 1) return;
    std::optional<int> days;
    if (std::optional<engine::DateTime> start = user->LoyaltyStartDate()) {
        const std::int64_t elapsedMs = engine::Clock::utcNow().toUtc().wallMs - start->toUtc().wallMs;
        // Counts full days: 36 hours is 129,600,000 ms, or 1.5 days, and gives 1. With the clock
        // set back to an hour before the start date, floor gives -1, which lands in "<= 1".
        days = static_cast<int>(std::floor(static_cast<double>(elapsedMs) / 86'400'000.0));
    }
    AnalyticsEvents::ftd(user->firstSession(), levelBucket(user->Level()), daysFromStartBucket(days));
}
