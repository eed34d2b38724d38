/*
 * Plays both sides of the store interface in memory, so a test decides when each answer arrives.
 * The game's calls are only recorded, and nothing is delivered until the test calls ready, pay or
 * fail. Those three go through the listener that initialize stores, so initialize has to come
 * first.
 */
#pragma once

#include "engine/platform/Store.h"

#include <string>
#include <vector>

// A store the test answers by hand: it records what the game asks and delivers what the test says.
class FakeStore : public engine::Store, public engine::StoreController {
public:
    engine::StoreListener* listener = nullptr;
    std::vector<std::string> registered;
    int initializeCalls = 0;
    std::vector<std::string> purchases;
    std::vector<std::string> confirmed;

    void initialize(engine::StoreListener* l, const std::vector<std::string>& ids) override {
        listener = l;
        registered = ids;
        ++initializeCalls;
    }
    void initiatePurchase(const std::string& productId) override { purchases.push_back(productId); }
    void confirmPendingPurchase(const engine::StoreProduct& product) override {
        confirmed.push_back(product.transactionID);
    }
    std::vector<std::string> productIds() const override { return registered; }

    void ready() { listener->OnInitialized(this); }
    // Hands the listener's verdict back to the test. Confirming is a separate call from the game,
    // which shows up in the confirmed list by transaction id.
    engine::PurchaseProcessingResult pay(const std::string& productId, const std::string& transactionId) {
        engine::StoreProduct product;
        product.id = productId;
        product.transactionID = transactionId;
        product.receipt = R"({"Store":"Fake","TransactionID":")" + transactionId + R"(","Payload":"{}"})";
        return listener->ProcessPurchase(product);
    }
    void fail(const std::string& productId, engine::StorePurchaseFailure reason) {
        engine::StoreProduct product;
        product.id = productId;
        listener->OnPurchaseFailed(product, reason);
    }
};
