/*
 * Sells products on the desktop by imitating a phone store, with payments kept in an SQLite table.
 * A purchase passes the checks in initiatePurchase, is put to the sheet, and its answer goes to
 * answerSheet, which writes a row holding a signed receipt before handing the payment to the
 * listener. The row becomes "consumed" once the listener has taken it; until then the first
 * successful initialisation of a later run delivers it again. The configured outcome bends this
 * path at fixed points, and a null _db means no purchases. Posted work holds a weak reference to
 * _lifetime, so it does nothing once the store is gone.
 */
#include "engine/platform/SandboxStore.h"

#include "engine/Clock.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/World.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <utility>

namespace engine {

namespace {

// A row moves from 'pending' to 'paid' to 'consumed', or starts at 'paid'. The CHECK rejects any
// other word, so a new state needs a change here, and IF NOT EXISTS leaves a table already in a
// file as it is.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS payments ("
    " transaction_id TEXT PRIMARY KEY NOT NULL,"
    " product_id TEXT NOT NULL,"
    " receipt TEXT NOT NULL,"
    " state TEXT NOT NULL CHECK (state IN ('pending', 'paid', 'consumed')),"
    " created_ms INTEGER NOT NULL)";

// Serves both directions of the name lookup. Keep the array size equal to the number of entries: a
// spare slot would hold a null name, which outcomeFromName cannot compare with a string.
constexpr std::array<std::pair<SandboxStore::Outcome, const char*>, 8> kOutcomeNames = {{
    {SandboxStore::Outcome::ASK, "ask"},
    {SandboxStore::Outcome::SUCCESS, "success"},
    {SandboxStore::Outcome::CANCEL, "cancel"},
    {SandboxStore::Outcome::FAIL, "fail"},
    {SandboxStore::Outcome::PENDING, "pending"},
    {SandboxStore::Outcome::UNAVAILABLE, "unavailable"},
    {SandboxStore::Outcome::KILL_AFTER_PAY, "kill-after-pay"},
    {SandboxStore::Outcome::KILL_BEFORE_CONSUME, "kill-before-consume"},
}};

// Base64 turns every started group of 3 bytes into 4 characters: a 256-byte signature needs 4 *
// ((256 + 2) / 3) = 4 * 86 = 344. EVP_EncodeBlock also writes a terminating zero, which lands on
// the string's own terminator.
std::string base64(const unsigned char* data, std::size_t size) {
    std::string out(4 * ((size + 2) / 3), '\0');
    const int written =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
    out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return out;
}

// Draws 24 hex digits, 4 random bits each, so 96 bits keep ids apart without asking the database.
// Should two ever clash, the primary key refuses the second row and the payment fails.
std::string newTransactionId() {
    std::random_device device;
    std::string id = "SANDBOX.";
    static const char* kHex = "0123456789abcdef";
    for (int i = 0; i < 24; ++i) id += kHex[device() & 15];
    return id;
}

// Returns a key the caller must free with EVP_PKEY_free, or null when the text holds no readable
// private key. The BIO reads straight from the string's memory without copying it, so it must not
// outlive pem.
EVP_PKEY* readPrivateKey(const std::string& pem) {
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (bio == nullptr) return nullptr;
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return key;
}

// The store's signature scheme: RSA over SHA-1 of the purchase data, Base64.
std::string sign(const std::string& pem, const std::string& data) {
    // Every failure, a missing key included, gives an empty signature rather than an error, so the
    // payment still goes through with "signature" set to "".
    if (pem.empty()) return {};
    EVP_PKEY* key = readPrivateKey(pem);
    if (key == nullptr) return {};
    std::string signature;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    std::size_t length = 0;
    // The signing call runs twice: with a null buffer it only reports the largest size needed, and
    // the second call writes the signature and sets length to the bytes really used.
    if (context != nullptr && EVP_DigestSignInit(context, nullptr, EVP_sha1(), nullptr, key) == 1 &&
        EVP_DigestSign(context, nullptr, &length, reinterpret_cast<const unsigned char*>(data.data()),
                       data.size()) == 1) {
        std::string raw(length, '\0');
        if (EVP_DigestSign(context, reinterpret_cast<unsigned char*>(raw.data()), &length,
                           reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1) {
            signature = base64(reinterpret_cast<const unsigned char*>(raw.data()), length);
        }
    }
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    return signature;
}

}  // namespace

// The match is exact and case-sensitive: "kill-after-pay" is found, "Kill-After-Pay" gives
// nullopt.
std::optional<SandboxStore::Outcome> SandboxStore::outcomeFromName(const std::string& name) {
    for (const auto& [outcome, text] : kOutcomeNames) {
        if (name == text) return outcome;
    }
    return std::nullopt;
}

const char* SandboxStore::toString(Outcome outcome) {
    for (const auto& [value, text] : kOutcomeNames) {
        if (value == outcome) return text;
    }
    return "unknown";
}

// Makes a 2048-bit RSA key and writes it as unencrypted PEM, so whoever stores the text has to
// protect it. Returns an empty string on failure.
std::string SandboxStore::generateSigningKey() {
    EVP_PKEY* key = EVP_RSA_gen(2048);
    if (key == nullptr) return {};
    BIO* bio = BIO_new(BIO_s_mem());
    std::string pem;
    if (bio != nullptr && PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr) == 1) {
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        // The data pointer belongs to the BIO, so the text is copied out before the BIO is freed.
        if (size > 0) pem.assign(data, static_cast<std::size_t>(size));
    }
    BIO_free(bio);
    EVP_PKEY_free(key);
    return pem;
}

// Encodes the public half as DER, then Base64. The result is empty when the PEM cannot be read,
// which signingKeyKeptIn uses as its test of whether a file holds a key.
std::string SandboxStore::publicKeyBase64(const std::string& privateKeyPem) {
    EVP_PKEY* key = readPrivateKey(privateKeyPem);
    if (key == nullptr) return {};
    unsigned char* der = nullptr;
    // With der null, OpenSSL allocates the buffer itself, hence the OPENSSL_free below.
    const int size = i2d_PUBKEY(key, &der);
    std::string text = size > 0 ? base64(der, static_cast<std::size_t>(size)) : std::string();
    OPENSSL_free(der);
    EVP_PKEY_free(key);
    return text;
}

SandboxStore::SandboxStore(std::string databasePath, std::vector<Product> catalogue, Outcome outcome,
                           std::string signingKeyPem)
    : _path(std::move(databasePath)),
      _catalogue(std::move(catalogue)),
      _outcome(outcome),
      _signingKeyPem(std::move(signingKeyPem)) {
    openDatabase();
}

// Opens the database at once through the other constructor but leaves the key empty; signingKey()
// calls the source when a receipt is first signed.
SandboxStore::SandboxStore(std::string databasePath, std::vector<Product> catalogue, Outcome outcome,
                           KeySource signingKey)
    : SandboxStore(std::move(databasePath), std::move(catalogue), outcome, std::string()) {
    _signingKeySource = std::move(signingKey);
}

const std::string& SandboxStore::signingKey() {
    // Clearing the source makes this a single request, even if it returned an empty key; later
    // receipts reuse whatever came back.
    if (_signingKeySource) {
        _signingKeyPem = _signingKeySource();
        _signingKeySource = nullptr;
    }
    return _signingKeyPem;
}

std::string SandboxStore::signingKeyKeptIn(const std::string& path) {
    if (std::ifstream in(path, std::ios::binary); in) {
        std::ostringstream text;
        text << in.rdbuf();
        // A file that exists but does not parse as a private key is treated like a missing one and
        // replaced below; only a non-empty one is worth a warning.
        if (!publicKeyBase64(text.str()).empty()) return text.str();
        if (!text.str().empty()) Log::warn("sandbox store: {} holds no key; making a new one", path);
    }
    std::string pem = generateSigningKey();
    if (pem.empty()) return pem;
    // Written aside and then put in place, so that a start cut short never leaves half a key, and
    // created for this user alone, so that the private key is never readable by others meanwhile.
    const std::string aside = path + ".new";
    const int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // A short write counts as failure, and fsync comes before the rename so that the final name
    // never points at contents not yet on disk.
    bool kept = fd >= 0 && ::write(fd, pem.data(), pem.size()) == static_cast<ssize_t>(pem.size()) && ::fsync(fd) == 0;
    // The close stands first in the expression so that the descriptor is released even when an
    // earlier step failed.
    if (fd >= 0) kept = ::close(fd) == 0 && kept;
    // The temporary file sits next to the final one, so the rename stays within one directory and
    // replaces the old file in a single step.
    kept = kept && std::rename(aside.c_str(), path.c_str()) == 0;
    if (!kept) {
        ::unlink(aside.c_str());
        Log::warn("sandbox store: the new signing key cannot be kept in {}; this run signs with it alone", path);
        return pem;
    }
    Log::info("sandbox store: new receipt signing key; its public key (the storePublicKey setting): {}",
              publicKeyBase64(pem));
    return pem;
}

SandboxStore::~SandboxStore() {
    if (_db != nullptr) sqlite3_close(_db);
}

// Never throws: on failure _db goes back to null, and the other methods test that before touching
// the database.
void SandboxStore::openDatabase() {
    if (sqlite3_open_v2(_path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK ||
        sqlite3_exec(_db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(_db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        Log::error("sandbox store: cannot use {} ({}); nothing can be bought in this run", _path,
                   _db != nullptr ? sqlite3_errmsg(_db) : "out of memory");
        // SQLite usually hands back a handle even when opening fails, and it still has to be
        // closed, after its error message has been read.
        if (_db != nullptr) sqlite3_close(_db);
        _db = nullptr;
        return;
    }
    // Waits up to 2 seconds for a lock held by another connection before a statement fails as
    // busy.
    sqlite3_busy_timeout(_db, 2000);
    // synchronous=FULL: a payment the player was charged for must survive a power cut too.
    sqlite3_exec(_db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
}

// The pointer refers into _catalogue, which is not changed after construction. With duplicate ids
// the first entry wins.
const SandboxStore::Product* SandboxStore::findProduct(const std::string& id) const {
    for (const Product& product : _catalogue) {
        if (product.id == id) return &product;
    }
    return nullptr;
}

void SandboxStore::initialize(StoreListener* listener, const std::vector<std::string>& consumableProductIds) {
    _listener = listener;
    _registered = consumableProductIds;
    std::weak_ptr<int> alive = _lifetime;
    World* world = World::main();
    if (world == nullptr) return;
    // A store answers in its own time, never inside the call.
    world->post([this, alive] {
        if (alive.expired() || _listener == nullptr) return;
        // The outcome is read when the task runs, not when it is posted, so a setOutcome made in
        // between still counts.
        if (_outcome == Outcome::UNAVAILABLE) {
            _listener->OnInitializeFailed(StoreInitializationFailure::PURCHASING_UNAVAILABLE);
            return;
        }
        if (_db == nullptr) {
            _listener->OnInitializeFailed(StoreInitializationFailure::PURCHASING_UNAVAILABLE);
            return;
        }
        // Calling initialize again reports success again, but unconsumed payments are delivered
        // only the first time; otherwise one still awaiting confirmation would arrive twice in a
        // run.
        const bool first = !_initialized;
        // Set before the callback so that a purchase started from inside OnInitialized is
        // accepted. Deliveries follow the callback, so the listener has its controller before the
        // first ProcessPurchase.
        _initialized = true;
        _listener->OnInitialized(this);
        if (first) deliverUnconsumed();
    });
}

void SandboxStore::deliverUnconsumed() {
    if (_db == nullptr || _listener == nullptr) return;
    // A payment left pending by the last run has had its time.
    sqlite3_exec(_db, "UPDATE payments SET state = 'paid' WHERE state = 'pending'", nullptr, nullptr,
                 nullptr);
    // Rows are gathered and the statement finalised before anything is delivered, because
    // deliver() runs listener code and updates the table being read.
    std::vector<StoreProduct> unconsumed;
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(_db,
                           "SELECT transaction_id, product_id, receipt FROM payments WHERE state = 'paid' "
                           "ORDER BY created_ms, rowid",
                           -1, &select, nullptr) == SQLITE_OK) {
        while (sqlite3_step(select) == SQLITE_ROW) {
            auto text = [&](int column) {
                const unsigned char* value = sqlite3_column_text(select, column);
                // SQLite's text pointer is valid only until the next step, so each column is
                // copied.
                return std::string(value != nullptr ? reinterpret_cast<const char*>(value) : "");
            };
            unconsumed.push_back(productFromRow(text(0), text(1), text(2)));
        }
    }
    sqlite3_finalize(select);
    for (const StoreProduct& product : unconsumed) deliver(product);
}

StoreProduct SandboxStore::productFromRow(const std::string& transactionId, const std::string& productId,
                                          const std::string& receipt) const {
    StoreProduct product;
    product.id = productId;
    product.transactionID = transactionId;
    product.receipt = receipt;
    return product;
}

void SandboxStore::initiatePurchase(const std::string& productId) {
    std::weak_ptr<int> alive = _lifetime;
    // Refusals are posted rather than reported directly, so the listener never hears of a failure
    // before initiatePurchase has returned.
    auto fail = [this, alive, productId](StorePurchaseFailure reason) {
        World* world = World::main();
        if (world == nullptr) return;
        world->post([this, alive, productId, reason] {
            if (alive.expired() || _listener == nullptr) return;
            StoreProduct product;
            product.id = productId;
            _listener->OnPurchaseFailed(product, reason);
        });
    };
    if (!_initialized || _db == nullptr) return fail(StorePurchaseFailure::PURCHASING_UNAVAILABLE);
    const Product* product = findProduct(productId);
    // A product must be both in the catalogue and among the ids given to initialize; either one
    // missing makes it unavailable.
    const bool registered = std::find(_registered.begin(), _registered.end(), productId) != _registered.end();
    if (product == nullptr || !registered) return fail(StorePurchaseFailure::PRODUCT_UNAVAILABLE);
    // Covers only the time a sheet is open. A payment waiting for its delayed delivery does not
    // block another purchase.
    if (_purchaseInProgress) return fail(StorePurchaseFailure::EXISTING_PURCHASE_PENDING);
    _purchaseInProgress = true;

    SheetRequest request;
    request.product = *product;
    // ASK leaves autoAnswer unset. FAIL and the other outcomes press Buy, since their particular
    // ending comes after the press, in answerSheet.
    if (_outcome == Outcome::CANCEL) {
        request.autoAnswer = false;
    } else if (_outcome != Outcome::ASK) {
        request.autoAnswer = true;
    }
    // The flag is shared by every copy of the callback, so only the first answer counts, whichever
    // copy gives it. A presenter has to answer in the end: until then further purchases are
    // refused as already pending.
    request.answer = [this, alive, productId, answered = std::make_shared<bool>(false)](bool buy) {
        if (alive.expired() || *answered) return;
        *answered = true;
        answerSheet(productId, buy);
    };
    if (_presenter) {
        _presenter(std::move(request));
        return;
    }
    // Nobody to ask: a purchase is only ever charged after a Buy press.
    const bool buy = request.autoAnswer.value_or(false);
    World* world = World::main();
    if (world == nullptr) return;
    // Without a sheet the automatic answer is used: SUCCESS gives true and buys, ASK has none and
    // so cancels.
    world->post([answer = request.answer, buy] { answer(buy); });
}

void SandboxStore::answerSheet(const std::string& productId, bool buy) {
    // Cleared before any listener call, so the listener may start the next purchase from its
    // callback.
    _purchaseInProgress = false;
    const Product* product = findProduct(productId);
    if (_listener == nullptr || product == nullptr) return;
    StoreProduct failed;
    failed.id = productId;
    if (!buy) {
        _listener->OnPurchaseFailed(failed, StorePurchaseFailure::USER_CANCELLED);
        return;
    }
    switch (_outcome) {
        case Outcome::FAIL:
            _listener->OnPurchaseFailed(failed, StorePurchaseFailure::PAYMENT_DECLINED);
            return;
        case Outcome::UNAVAILABLE:
            _listener->OnPurchaseFailed(failed, StorePurchaseFailure::PURCHASING_UNAVAILABLE);
            return;
        case Outcome::PENDING: {
            // Stored before the wait, so quitting during the 30 seconds loses nothing:
            // deliverUnconsumed turns the row to 'paid' at the next start.
            std::optional<StoreProduct> paid = recordPayment(*product, "pending");
            if (!paid) {
                _listener->OnPurchaseFailed(failed, StorePurchaseFailure::UNKNOWN);
                return;
            }
            std::weak_ptr<int> alive = _lifetime;
            Timer::after(nullptr, PENDING_DELIVERY_SECONDS, [this, alive, paid = *paid] {
                if (alive.expired()) return;
                setState(paid.transactionID, "paid");
                deliver(paid);
            });
            return;
        }
        default: break;
    }
    // Reached by the outcomes without a case above, the two kill ones included. The row must exist
    // before delivery, since it is what brings the payment back if the process dies in between.
    std::optional<StoreProduct> paid = recordPayment(*product, "paid");
    if (!paid) {
        _listener->OnPurchaseFailed(failed, StorePurchaseFailure::UNKNOWN);
        return;
    }
    if (_outcome == Outcome::KILL_AFTER_PAY) {
        Log::warn("sandbox store: paid {} ({}); killing the game before it hears of it", productId,
                  paid->transactionID);
        kill();
        // A replaced killer may return; the payment then stays 'paid' and undelivered, just as
        // after a real kill.
        return;
    }
    deliver(*paid);
}

// Builds the receipt, inserts the row and returns the product to deliver, or nullopt when nothing
// was stored. Callers then report UNKNOWN and must not deliver.
std::optional<StoreProduct> SandboxStore::recordPayment(const Product& product, const char* state) {
    if (_db == nullptr) return std::nullopt;
    const std::string transactionId = newTransactionId();
    const std::int64_t now = Clock::nowMs();
    Json data = Json::object();
    data["orderId"] = transactionId;
    data["packageName"] = "com.velmora.keno";
    data["productId"] = product.id;
    data["purchaseTime"] = now;
    data["purchaseState"] = 0;
    data["purchaseToken"] = newTransactionId();
    // Serialised once, and this same text is both signed and embedded. Embedding the object or
    // serialising it anew could change the bytes and break the signature.
    const std::string purchaseData = dumpJson(data);
    Json payload = Json::object();
    payload["json"] = purchaseData;
    payload["signature"] = sign(signingKey(), purchaseData);
    Json receipt = Json::object();
    receipt["Store"] = "SandboxStore";
    receipt["TransactionID"] = transactionId;
    // The payload goes in as a string, so a reader parses three times: the receipt, its Payload,
    // then the "json" inside that.
    receipt["Payload"] = dumpJson(payload);
    const std::string receiptText = dumpJson(receipt);

    sqlite3_stmt* insert = nullptr;
    int rc = sqlite3_prepare_v2(_db,
                                "INSERT INTO payments (transaction_id, product_id, receipt, state, "
                                "created_ms) VALUES (?1, ?2, ?3, ?4, ?5)",
                                -1, &insert, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(insert, 1, transactionId.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, product.id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, receiptText.c_str(), -1, SQLITE_TRANSIENT);
        // SQLITE_STATIC makes no copy, which suits the string literals passed as state; the other
        // texts are copied.
        sqlite3_bind_text(insert, 4, state, -1, SQLITE_STATIC);
        sqlite3_bind_int64(insert, 5, now);
        rc = sqlite3_step(insert);
    }
    sqlite3_finalize(insert);
    // Also catches a failed prepare, since rc then holds that error instead of SQLITE_DONE.
    if (rc != SQLITE_DONE) {
        Log::error("sandbox store: cannot store a payment for {} ({})", product.id, sqlite3_errmsg(_db));
        return std::nullopt;
    }
    return productFromRow(transactionId, product.id, receiptText);
}

void SandboxStore::deliver(const StoreProduct& product) {
    if (_listener == nullptr) return;
    const PurchaseProcessingResult result = _listener->ProcessPurchase(product);
    // Any other result leaves the row 'paid': it stays open until confirmPendingPurchase, or is
    // delivered again at the next start.
    if (result != PurchaseProcessingResult::COMPLETE) return;
    // Dying here leaves a payment the game has already accepted marked 'paid', so the same
    // transaction id arrives a second time at the next start.
    if (_outcome == Outcome::KILL_BEFORE_CONSUME) {
        Log::warn("sandbox store: {} ({}) taken by the game; killing it before it is consumed", product.id,
                  product.transactionID);
        kill();
        return;
    }
    setState(product.transactionID, "consumed");
}

// Finishes a purchase for which ProcessPurchase did not return COMPLETE.
void SandboxStore::confirmPendingPurchase(const StoreProduct& product) {
    setState(product.transactionID, "consumed");
}

// An unknown id changes no row and logs nothing, as SQLite counts that as success. After a failed
// update the row keeps its old state, so a payment meant to be consumed is delivered again next
// time.
void SandboxStore::setState(const std::string& transactionId, const char* state) {
    if (_db == nullptr) return;
    sqlite3_stmt* update = nullptr;
    if (sqlite3_prepare_v2(_db, "UPDATE payments SET state = ?1 WHERE transaction_id = ?2", -1, &update,
                           nullptr) == SQLITE_OK) {
        sqlite3_bind_text(update, 1, state, -1, SQLITE_STATIC);
        sqlite3_bind_text(update, 2, transactionId.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(update) != SQLITE_DONE)
            Log::error("sandbox store: cannot update payment {} ({})", transactionId, sqlite3_errmsg(_db));
    }
    sqlite3_finalize(update);
}

// Consumed payments are listed too, since rows are never deleted. Payments from the same
// millisecond keep their insertion order through rowid.
std::vector<SandboxStore::Payment> SandboxStore::payments() const {
    std::vector<Payment> rows;
    if (_db == nullptr) return rows;
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(
            _db, "SELECT transaction_id, product_id, state FROM payments ORDER BY created_ms, rowid", -1,
            &select, nullptr) == SQLITE_OK) {
        while (sqlite3_step(select) == SQLITE_ROW) {
            auto text = [&](int column) {
                const unsigned char* value = sqlite3_column_text(select, column);
                return std::string(value != nullptr ? reinterpret_cast<const char*>(value) : "");
            };
            rows.push_back({text(0), text(1), text(2)});
        }
    }
    sqlite3_finalize(select);
    return rows;
}

void SandboxStore::kill() {
    // The default SIGKILL cannot be caught, so no destructor or cleanup runs, as in a sudden
    // death. A replacement may return, which is why callers return straight after this call.
    if (_killer) {
        _killer();
        return;
    }
    ::kill(::getpid(), SIGKILL);
}

}  // namespace engine
