#pragma once

#include <optional>
#include <string>

// The store's receipt text: {"Store": ..., "TransactionID": ..., "Payload": "<json text>"}.
struct GooglePurchaseReceipt {
    std::string Payload;

    // Null when the text is not a receipt of this shape.
    static std::optional<GooglePurchaseReceipt> read(const std::string& text);
};

// The receipt's payload: the signed purchase data and the store's signature over it.
struct GooglePurchasePayload {
    std::string json;
    std::string signature;

    static std::optional<GooglePurchasePayload> read(const std::string& text);
};
