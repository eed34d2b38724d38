/*
 * Stands in for the platform's store, ad network and analytics services for one run. The
 * constructor builds each service, registers it as the global instance of its engine interface,
 * then sets up AnalyticsManager on top; the destructor withdraws them again, manager first.
 * Purchase and ad outcomes come from the command line, then the settings, then a default. This
 * object owns the services while other code reaches them through the globals, so it has to outlive
 * the game run.
 */
#include "Sandboxes.h"

#include "KenoOptions.h"

#include "app/AppSettings.h"
#include "app/GameContent.h"
#include "engine/Log.h"
#include "store/AdScreen.h"
#include "store/AnalyticsAndroid.h"
#include "store/AnalyticsContext.h"
#include "store/AnalyticsManager.h"
#include "store/IAPManager.h"
#include "store/PaymentSheet.h"

namespace {

std::vector<engine::SandboxStore::Product> catalogue(const GameContent& content) {
    std::vector<engine::SandboxStore::Product> products;
    for (const IAPContext& pack : content.iaps) {
        // The product id joins BASE_SKU and the pack's own sku. The price is display text: a
        // costText of "4.99" becomes "$4.99".
        products.push_back(
            {std::string(IAPManager::BASE_SKU) + pack.sku(), pack.showName(), "$" + pack.costText()});
    }
    return products;
}

}  // namespace

Sandboxes::Sandboxes(const KenoOptions& options, const GameContent& content,
                     const std::filesystem::path& dataDir) {
    AppSettings* settings = AppSettings::instance();
    const std::string storeName =
        !options.storeOutcome.empty() ? options.storeOutcome : settings->storeOutcome();
    // An empty name means nothing was chosen and quietly becomes "ask". A name that is set but not
    // recognised is logged and ends in the same outcome, so the dereference below has a value.
    auto storeOutcome = engine::SandboxStore::outcomeFromName(storeName.empty() ? "ask" : storeName);
    if (!storeOutcome) {
        engine::Log::warn("sandbox store: unknown outcome \"{}\"; asking the player", storeName);
        storeOutcome = engine::SandboxStore::Outcome::ASK;
    }
    // The sandbox's own signing key, kept with the payments it signs; made at the first payment.
    _store = std::make_unique<engine::SandboxStore>(
        (dataDir / engine::SandboxStore::kFileName).string(), catalogue(content), *storeOutcome,
        engine::SandboxStore::KeySource([keyFile = (dataDir / "sandbox-store-key.pem").string()] {
            return engine::SandboxStore::signingKeyKeptIn(keyFile);
        }));
    _store->setSheetPresenter(
        [](engine::SandboxStore::SheetRequest request) { PaymentSheet::present(std::move(request)); });
    engine::Store::setInstance(_store.get());

    const std::string adsName = !options.ads.empty() ? options.ads : settings->adsOutcome();
    auto adsOutcome = engine::SandboxAdNetwork::outcomeFromName(adsName.empty() ? "fill" : adsName);
    if (!adsOutcome) {
        engine::Log::warn("sandbox ads: unknown outcome \"{}\"; filling every request", adsName);
        adsOutcome = engine::SandboxAdNetwork::Outcome::FILL;
    }
    _ads = std::make_unique<engine::SandboxAdNetwork>(*adsOutcome);
    _ads->setPresenter(
        [](engine::SandboxAdNetwork::Showing showing) { AdScreen::present(std::move(showing)); });
    engine::AdNetwork::setInstance(_ads.get());

    // One log object answers for both the analytics and the attribution interface, which is why
    // the destructor checks two globals against it.
    _analytics = std::make_unique<engine::AnalyticsLog>(dataDir / engine::AnalyticsLog::kFileName);
    engine::AnalyticsService::setInstance(_analytics.get());
    engine::AttributionService::setInstance(_analytics.get());

    AnalyticsContext context;
    context._attribution._appID = settings->attributionAppId();
    context._attribution._devKey = settings->attributionDevKey();
    AnalyticsManager::instance()->setContext(context);
    AnalyticsManager::instance()->install(std::make_unique<AnalyticsAndroid>(settings->storePublicKey()));
}

Sandboxes::~Sandboxes() {
    // The manager goes while the services beneath its back end are still registered. A global is
    // then cleared only if it still points at this object's service, which leaves a replacement
    // alone. The members are freed after this body, so the pointers have to be withdrawn here.
    AnalyticsManager::resetInstance();
    if (engine::AttributionService::instance() == _analytics.get())
        engine::AttributionService::setInstance(nullptr);
    if (engine::AnalyticsService::instance() == _analytics.get())
        engine::AnalyticsService::setInstance(nullptr);
    if (engine::AdNetwork::instance() == _ads.get()) engine::AdNetwork::setInstance(nullptr);
    if (engine::Store::instance() == _store.get()) engine::Store::setInstance(nullptr);
}
