/*
 * Forwards analytics calls to the platform services, looking each service up at the moment of the
 * call, so one installed later is still found. Named events go to the analytics service; start-up,
 * conversions, purchases and uninstall tokens go to the attribution service. A purchase takes the
 * longest path: its receipt is unpacked in two stages before validation is requested.
 */
#include "store/AnalyticsAndroid.h"

#include "engine/platform/AnalyticsService.h"
#include "engine/platform/Store.h"
#include "store/AnalyticsContext.h"
#include "store/IAPContext.h"
#include "store/PurchaseReceipt.h"
#include "util/Utils.h"

#include <utility>

AnalyticsAndroid::AnalyticsAndroid(std::string storePublicKey) : _storePublicKey(std::move(storePublicKey)) {}

void AnalyticsAndroid::Initialize(const AnalyticsContext& context) {
    engine::AttributionService* attribution = engine::AttributionService::instance();
    if (attribution == nullptr) return;
    // The application id is set before start(), which takes only the developer key. Both come from
    // the attribution context, not from the Android one.
    attribution->setAppId(context.Attribution().AppID());
    attribution->start(context.Attribution().DevKey());
}

void AnalyticsAndroid::LogEvent(const std::string& name,
                                const std::optional<AnalyticsParameters>& parameters) {
    if (engine::AnalyticsService* analytics = engine::AnalyticsService::instance())
        analytics->customEvent(name, parameters);
}

void AnalyticsAndroid::LogConversionEvent(const std::string& name,
                                          const std::optional<AnalyticsParameters>& parameters) {
    if (engine::AttributionService* attribution = engine::AttributionService::instance())
        attribution->inAppEvent(name, parameters);
}

void AnalyticsAndroid::LogPurchaseEvent(const IAPContext* iapContext, const engine::StoreProduct* product) {
    if (iapContext == nullptr || product == nullptr) return;
    engine::AttributionService* attribution = engine::AttributionService::instance();
    if (attribution == nullptr) return;
    // The receipt wraps a payload, which in turn holds the purchase JSON and its signature. The
    // payload is read only if the outer receipt parsed, so a failure at either stage leaves
    // payload empty and ends in the one check below.
    std::optional<GooglePurchaseReceipt> receipt = GooglePurchaseReceipt::read(product->receipt);
    std::optional<GooglePurchasePayload> payload =
        receipt ? GooglePurchasePayload::read(receipt->Payload) : std::nullopt;
    if (!payload) {
        // Never the player's problem: one line for whoever reads the log.
        Utils::log("AnalyticsAndroid: the receipt of {} ({}) does not read; purchase not validated",
                   iapContext->sku(), product->transactionID);
        return;
    }
    engine::PurchaseValidation validation;
    // Google Play signs the purchase JSON, so text, signature and public key have to travel
    // together for the check to work.
    validation.publicKey = _storePublicKey;
    validation.purchaseData = payload->json;
    validation.signature = payload->signature;
    // The catalogue's dollar figure with a '.' in every locale: the service reads it as a number.
    validation.price = iapContext->costText();
    validation.currency = "USD";
    validation.sku = iapContext->sku();
    validation.orderId = product->transactionID;
    // The result tells only whether the request was accepted, not whether the purchase proved
    // valid.
    if (!attribution->validateAndLogPurchase(validation))
        Utils::log("AnalyticsAndroid: validation of {} could not be asked for", iapContext->sku());
}

// User properties and focus changes are accepted and ignored by this back end.
void AnalyticsAndroid::SetUserProperty(const std::string&, const std::string&) {}

void AnalyticsAndroid::HandleApplicationFocus(bool) {}

void AnalyticsAndroid::setUninstallToken(const std::string& token) {
    if (engine::AttributionService* attribution = engine::AttributionService::instance())
        attribution->setUninstallToken(token);
}
