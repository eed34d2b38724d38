#pragma once

#include "engine/Tween.h"
#include "engine/platform/Store.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace engine {

// The desktop's stand-in for a phone's store: it sells what the game registers, shows an in-game
// payment sheet (name, price, Buy, Cancel) and answers the way a store does. Payments are kept in its
// own SQLite file with a unique transaction id and a receipt, and every payment not consumed yet is
// delivered again at the next start, exactly the case a real store's restore exists for.
//
// How it answers is set per run (QA and the tests exercise every path):
//   ask                  the player decides on the sheet
//   success / cancel / fail   the sheet answers by itself after a moment
//   pending              paid, but delivered only after 30 s (past the game's 20-s wait) or at the next start
//   unavailable          the store never initialises
//   kill-after-pay       the process is killed right after the payment is stored, before delivery
//   kill-before-consume  killed after the game has taken the payment, before it is consumed
class SandboxStore final : public Store, public StoreController {
public:
    enum class Outcome : int {
        ASK = 0,
        SUCCESS,
        CANCEL,
        FAIL,
        PENDING,
        UNAVAILABLE,
        KILL_AFTER_PAY,
        KILL_BEFORE_CONSUME,
    };
    static std::optional<Outcome> outcomeFromName(const std::string& name);
    static const char* toString(Outcome outcome);

    static constexpr double PENDING_DELIVERY_SECONDS = 30.0;
    // How long the sheet shows before it answers by itself.
    static constexpr double AUTO_ANSWER_SECONDS = 0.75;
    static constexpr const char* kFileName = "sandbox-store.db";

    struct Product {
        std::string id;
        std::string title;
        // As the sheet shows it ("$4.99").
        std::string price;
    };

    // What the sheet shows; answer(true) is Buy, answer(false) Cancel. autoAnswer is set when the
    // sheet must press that button by itself after autoAnswerSeconds.
    struct SheetRequest {
        Product product;
        std::optional<bool> autoAnswer;
        double autoAnswerSeconds = AUTO_ANSWER_SECONDS;
        std::function<void(bool buy)> answer;
    };
    using SheetPresenter = std::function<void(SheetRequest request)>;

    // Signs receipts with this key's private half (PEM); empty signs nothing (signature "").
    SandboxStore(std::string databasePath, std::vector<Product> catalogue, Outcome outcome,
                 std::string signingKeyPem = {});
    // The key is asked for once, at the first payment: making one takes a noticeable part of a second,
    // which a start-up need not wait for.
    using KeySource = std::function<std::string()>;
    SandboxStore(std::string databasePath, std::vector<Product> catalogue, Outcome outcome, KeySource signingKey);
    ~SandboxStore() override;
    SandboxStore(const SandboxStore&) = delete;
    SandboxStore& operator=(const SandboxStore&) = delete;

    void setOutcome(Outcome outcome) { _outcome = outcome; }
    Outcome outcome() const { return _outcome; }
    // Without a presenter "ask" cancels: nothing is charged unless someone pressed Buy.
    void setSheetPresenter(SheetPresenter presenter) { _presenter = std::move(presenter); }
    // The process kill of the kill outcomes; tests replace it.
    void setKiller(std::function<void()> killer) { _killer = std::move(killer); }

    // Store
    void initialize(StoreListener* listener, const std::vector<std::string>& consumableProductIds) override;
    // StoreController
    void initiatePurchase(const std::string& productId) override;
    void confirmPendingPurchase(const StoreProduct& product) override;
    std::vector<std::string> productIds() const override { return _registered; }

    struct Payment {
        std::string transactionId;
        std::string productId;
        std::string state;  // "pending", "paid" or "consumed"
    };
    // Every payment in the file, oldest first (QA, tests).
    std::vector<Payment> payments() const;
    bool isPersistent() const { return _db != nullptr; }

    // A fresh RSA key in PEM for signing receipts, and the Base64 public key the game's setting takes.
    static std::string generateSigningKey();
    static std::string publicKeyBase64(const std::string& privateKeyPem);
    // The key kept in that file, made and kept there first when the file holds none (or what it holds
    // is no key); readable by this user only. Empty when none can be made.
    static std::string signingKeyKeptIn(const std::string& path);

private:
    void openDatabase();
    void deliverUnconsumed();
    void answerSheet(const std::string& productId, bool buy);
    // Stores a payment; false when it could not be stored (then nothing is charged).
    std::optional<StoreProduct> recordPayment(const Product& product, const char* state);
    void deliver(const StoreProduct& product);
    void setState(const std::string& transactionId, const char* state);
    const Product* findProduct(const std::string& id) const;
    StoreProduct productFromRow(const std::string& transactionId, const std::string& productId,
                                const std::string& receipt) const;
    void kill();

    std::string _path;
    std::vector<Product> _catalogue;
    std::vector<std::string> _registered;
    Outcome _outcome;
    const std::string& signingKey();

    std::string _signingKeyPem;
    KeySource _signingKeySource;
    sqlite3* _db = nullptr;
    StoreListener* _listener = nullptr;
    SheetPresenter _presenter;
    std::function<void()> _killer;
    bool _initialized = false;
    bool _purchaseInProgress = false;
    std::shared_ptr<int> _lifetime = std::make_shared<int>(0);
};

}  // namespace engine
