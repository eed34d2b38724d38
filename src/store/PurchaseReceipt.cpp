/*
 * Unpacks a Google purchase receipt in two steps, since the payload is itself JSON text held in a
 * string: GooglePurchaseReceipt::read() takes Payload out, and GooglePurchasePayload::read()
 * parses that text in turn. A field that is missing or not a string makes the whole read give
 * nullopt.
 */
#include "store/PurchaseReceipt.h"

#include "engine/Json.h"

namespace {

std::optional<std::string> stringField(const std::string& text, const char* key) {
    std::optional<engine::Json> json = engine::parseJson(text);
    // Text such as [1] or 5 can be valid JSON and still have no keys, so it is turned away before
    // find().
    if (!json || !json->is_object()) return std::nullopt;
    auto it = json->find(key);
    if (it == json->end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

std::optional<GooglePurchaseReceipt> GooglePurchaseReceipt::read(const std::string& text) {
    std::optional<std::string> payload = stringField(text, "Payload");
    if (!payload) return std::nullopt;
    return GooglePurchaseReceipt{*payload};
}

std::optional<GooglePurchasePayload> GooglePurchasePayload::read(const std::string& text) {
    std::optional<std::string> json = stringField(text, "json");
    std::optional<std::string> signature = stringField(text, "signature");
    if (!json || !signature) return std::nullopt;
    return GooglePurchasePayload{*json, *signature};
}
