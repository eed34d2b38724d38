#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace server {

// Thrown by every Storage operation when the database cannot do what was asked (connection lost,
// disk full, schema missing). Routes answer it with a 500; the message never holds player data.
class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// SHA-256 of the device secret; the secret itself is never stored.
using SecretHash = std::array<std::uint8_t, 32>;

struct StoredProfile {
    std::string documentJson;
    long long revision = 0;
    bool forcePush = false;
};

enum class PutResult : int {
    STORED = 0,
    // The stored copy has a higher revision than the save.
    STALE,
    // The stored copy was pushed by an operator and the save does not carry forcePush: the device has
    // not fetched the pushed copy yet.
    PUSH_PENDING,
};

enum class SecretCheck : int {
    // First request of this device: the hash is now bound to it.
    BOUND = 0,
    MATCH,
    MISMATCH,
};

struct PurchaseRecord {
    long long id = 0;
    std::string device;
    std::string orderNumber;
    std::string bodyJson;
    long long createdAtMs = 0;
    // 0 while not refunded.
    long long refundedAtMs = 0;
};

enum class RefundResult : int { REFUNDED = 0, ALREADY_REFUNDED, UNKNOWN_ORDER };

// One line of a device's analytics file as uploaded.
struct AnalyticsEventRecord {
    // Where the line starts in the device's file.
    long long offset = 0;
    // Of the line's text, with the offset what makes an upload idempotent.
    std::string lineHash;
    std::string name;
    // "event", "conversion", "purchase", "attribution".
    std::string kind;
    std::string bodyJson;
};

struct AnalyticsCount {
    std::string name;
    std::string kind;
    long long count = 0;
    long long devices = 0;
};

struct Broadcast {
    long long id = 0;
    std::string message;
    long long coins = 0;
    long long powerups = 0;
};

struct BroadcastRecord {
    long long id = 0;
    // Absent: addressed to every device.
    std::optional<std::string> device;
    std::string message;
    long long coins = 0;
    long long powerups = 0;
    long long createdAtMs = 0;
    // How many devices have received it so far.
    long long claims = 0;
};

struct SupportMessage {
    long long id = 0;
    std::string device;
    std::string name;
    std::string email;
    std::string message;
    std::string bodyJson;
    long long createdAtMs = 0;
};

// An account update as the device sends it. Absent fields keep what is stored (token registration
// sends no name, e-mail or opt-in and must not wipe them); a new account stores "" for them.
struct AccountUpdate {
    std::optional<std::string> name;
    std::optional<std::string> email;
    std::optional<std::string> optIn;
    std::optional<std::string> deviceName;
    std::optional<std::string> pushToken;
    std::optional<bool> pushOptOut;
};

struct Account {
    std::string device;
    std::string name;
    std::string deviceName;
    std::string email;
    std::string optIn;
    std::string pushToken;
    bool pushOptOut = false;
    long long updatedAtMs = 0;
};

// One message of the push relay waiting for its device.
struct PushMessage {
    std::string device;
    // Rises per device in send order.
    long long seq = 0;
    // JSON object text of the payload: string keys to string values.
    std::string dataJson;
    long long createdAtMs = 0;
};

enum class PushEnqueueResult : int {
    QUEUED = 0,
    // The device never asked for a push token.
    NOT_REGISTERED,
    // The player switched push messages off.
    OPTED_OUT,
    // The device already has the most messages a queue holds.
    QUEUE_FULL,
};

// Application version numbers (1.4.2 is 142) below which the action applies; absent: never.
struct VersionRules {
    std::optional<long long> forceBelow;
    std::optional<long long> recommendBelow;
    std::optional<long long> rewardedBelow;
};

struct ChallengeSet {
    long long id = 0;
    // The set's own version text, handed to clients as is ("" when the operator gave none).
    std::string versionText;
    bool draft = false;
    // JSON text of the challenges array, exactly as published.
    std::string challengesJson;
    long long publishedAtMs = 0;
};

// The game server's database. Every operation is synchronous (the queue* ones call back instead) and
// safe to call from any number of threads at once, and from several server processes sharing one
// database: the rules below hold through the database's own transactions and unique keys, never
// through in-process locks. Every operation throws StorageError when the database fails (a queued one
// hands it to its callback); nothing is half-applied then.
class Storage {
public:
    virtual ~Storage() = default;

    virtual std::optional<StoredProfile> getProfile(const std::string& device) = 0;
    // In one transaction: a stored copy with forcePush is replaced only by a save that carries
    // forcePush (PUSH_PENDING otherwise) and is then stored with forcePush false; a stored copy with a
    // higher revision refuses the save (STALE); an equal revision is accepted. The caller passes the
    // document already normalised (forcePush false inside it).
    virtual PutResult putProfile(const std::string& device, const std::string& documentJson,
                                 long long revision, bool saveCarriesForcePush) = 0;
    // Finishes a document against the copy it replaces: gets the stored document (null for a first
    // save) and may rewrite the one to store. May run more than once for one save (a retried
    // transaction); each run starts from the document as handed in.
    using FinishDocument = std::function<void(const std::string* storedDocument, std::string& document)>;
    // The same save with `finish` run on the stored copy the save is judged against, in the save's own
    // transaction, so nothing the server keeps from the stored copy can be lost to a save in between.
    // The default reads first and saves after, for storages without transactions of their own.
    virtual PutResult putProfile(const std::string& device, const std::string& documentJson,
                                 long long revision, bool saveCarriesForcePush,
                                 const FinishDocument& finish) {
        std::optional<StoredProfile> stored = getProfile(device);
        std::string document = documentJson;
        finish(stored ? &stored->documentJson : nullptr, document);
        return putProfile(device, document, revision, saveCarriesForcePush);
    }
    // How a queued save ends: its result, or why it failed (then the result means nothing).
    using SaveDone = std::function<void(PutResult result, std::exception_ptr failure)>;
    // The save of putProfile with `finish`, queued without waiting for it: `done` runs on a storage
    // thread once the save committed or failed, and only then may its outcome be acknowledged. `device`,
    // `documentJson` and `finish` stay alive until `done` runs. False, with nothing queued: this storage
    // saves only in the caller's thread (call putProfile).
    virtual bool queueProfile(const std::string& /*device*/, const std::string& /*documentJson*/,
                              long long /*revision*/, bool /*saveCarriesForcePush*/,
                              const FinishDocument& /*finish*/, SaveDone /*done*/) {
        return false;
    }
    // How a queued read ends: the profile (null when there is none), or why it failed.
    using ReadDone = std::function<void(std::optional<StoredProfile> profile, std::exception_ptr failure)>;
    // getProfile without waiting for it: `done` runs on a storage thread with what getProfile would
    // return. False, with nothing queued: call getProfile.
    virtual bool queueProfileRead(const std::string& /*device*/, ReadDone /*done*/) { return false; }
    // The operator's copy: stored with forcePush true whatever the stored revision. Documents are stored
    // as given; StoredProfile::forcePush is the flag to answer with.
    virtual void pushProfile(const std::string& device, const std::string& documentJson,
                             long long revision) = 0;

    // Trust on first use, atomic: of two first requests racing, exactly one gets BOUND and the other
    // MATCH or MISMATCH. Hashes are compared in constant time.
    virtual SecretCheck bindOrCheckSecret(const std::string& device, const SecretHash& secretHash) = 0;
    // The same check from memory alone, for a thread that must not wait on the database: null when only
    // the database can tell (nothing is bound then).
    virtual std::optional<SecretCheck> checkKnownSecret(const std::string& /*device*/,
                                                        const SecretHash& /*secretHash*/) {
        return std::nullopt;
    }

    // False when this order number was already recorded (for any device): the purchase is counted once.
    virtual bool recordPurchase(const std::string& device, const std::string& orderNumber,
                                const std::string& bodyJson) = 0;
    // Newest first, at most `limit`; all devices when `device` is absent.
    // Notes a refund on the order's record (the record stays).
    virtual RefundResult refundPurchase(const std::string& orderNumber) {
        (void)orderNumber;
        throw StorageError("refunds are not supported by this storage");
    }
    // Stores the lines not stored before; returns how many were new.
    virtual long long recordAnalytics(const std::string& device, const std::vector<AnalyticsEventRecord>& events) {
        (void)device;
        (void)events;
        throw StorageError("analytics are not supported by this storage");
    }
    // Lines by event name and kind, most frequent first; one device's only when given.
    virtual std::vector<AnalyticsCount> countAnalytics(const std::optional<std::string>& device) {
        (void)device;
        throw StorageError("analytics are not supported by this storage");
    }
    virtual std::vector<PurchaseRecord> listPurchases(const std::optional<std::string>& device,
                                                      int limit = 1000) = 0;

    // `device` absent: for every device (each receives it once). Returns the new id.
    virtual long long createBroadcast(const std::optional<std::string>& device, const std::string& message,
                                      long long coins, long long powerups) = 0;
    // The oldest broadcast addressed to this device or to everyone that this device has not received
    // yet, marked received in the same transaction: concurrent calls never hand out one gift twice.
    virtual std::optional<Broadcast> claimBroadcast(const std::string& device) = 0;
    // The oldest broadcast for this device (or everyone) that it has not acknowledged, marking nothing:
    // a device that dies before saving the gift is offered it again, and only it. The defaults keep
    // storages that know no acknowledgement on claimBroadcast.
    virtual std::optional<Broadcast> offerBroadcast(const std::string& device) { return claimBroadcast(device); }
    // The device has saved these gifts: they are never offered to it again. Ids not meant for this
    // device are ignored; repeating an acknowledgement changes nothing. Returns how many were new.
    virtual int acknowledgeBroadcasts(const std::string& /*device*/, const std::vector<long long>& /*ids*/) {
        return 0;
    }
    // Newest first, at most `limit`.
    virtual std::vector<BroadcastRecord> listBroadcasts(int limit = 1000) = 0;

    virtual long long addSupportMessage(const std::string& device, const std::string& name,
                                        const std::string& email, const std::string& message,
                                        const std::string& bodyJson) = 0;
    // Newest first, at most `limit`.
    virtual std::vector<SupportMessage> listSupportMessages(int limit = 1000) = 0;

    // Insert or update; see AccountUpdate for absent fields.
    virtual void updateAccount(const std::string& device, const AccountUpdate& update) = 0;
    virtual std::optional<Account> getAccount(const std::string& device) = 0;
    // Accounts with a push token that have not switched push messages off, for the push relay.
    virtual std::vector<Account> listPushAccounts() = 0;

    // Replaces the platform's rules as a whole.
    virtual void setVersionRules(const std::string& platform, const VersionRules& rules) = 0;
    // Absent when no rules were ever set for the platform.
    virtual std::optional<VersionRules> getVersionRules(const std::string& platform) = 0;

    // Publishing adds a set; older sets are kept as history. Returns the new id.
    virtual long long publishChallenges(const std::optional<std::string>& versionText, bool draft,
                                        const std::string& challengesJsonArray) = 0;
    // Every set applies to every application version (`appVersion` is taken for the day sets carry a
    // version range): the newest set that is not a draft, or the newest of all when drafts are
    // included. Absent when nothing applies.
    virtual std::optional<ChallengeSet> getChallenges(long long appVersion, bool includeDrafts) = 0;
    // Newest first, at most `limit`.
    virtual std::vector<ChallengeSet> listChallengeSets(int limit = 100) = 0;

    // --- push relay (a storage without it throws StorageError) ------------------------------
    // The device's push token, made from `fresh` the first time and the same ever after.
    virtual std::string registerPushDevice(const std::string& device, const std::string& fresh);
    // In one transaction: refuses an unregistered or opted-out device and a full queue (counting only
    // messages newer than `expiredBeforeMs`), else stores the message under the device's next seq.
    virtual PushEnqueueResult enqueuePush(const std::string& device, const std::string& dataJson, int maxQueued,
                                          long long expiredBeforeMs, long long* seq = nullptr);
    // Messages with seq above `after` created at or after `expiredBeforeMs`, oldest first, at most `limit`.
    virtual std::vector<PushMessage> fetchPush(const std::string& device, long long after, long long expiredBeforeMs,
                                               int limit);
    // Drops the device's messages up to and including `upTo`, and every expired message of the device.
    virtual void ackPush(const std::string& device, long long upTo, long long expiredBeforeMs);
    // Waiting messages, newest first; all devices when `device` is absent.
    virtual std::vector<PushMessage> listPush(const std::optional<std::string>& device, int limit = 1000);
    // Devices registered with the relay.
    virtual std::vector<std::string> listPushDevices();
    // In one transaction: records that `device` got the reward of the rewarded-update rule `rule` and
    // queues its broadcast. False (nothing queued) when that device had this rule's reward already.
    virtual bool grantRewardedUpdate(const std::string& device, long long rule, const std::string& message,
                                     long long coins);
    // Several server processes may share this database: a waiter cannot rely on being woken by the
    // process that queued its message.
    virtual bool sharedByProcesses() const { return false; }

    // True when the database answers a trivial query and takes writes (a heartbeat write now and then,
    // and no write refused since the last one that succeeded); a lock held elsewhere does not count as
    // failing. Answers within a fraction of a second; never throws.
    virtual bool healthCheck() = 0;
};

struct StorageOptions {
    // Database connections kept per Storage object; calls beyond it wait for a free one.
    int poolSize = 8;
};

// "sqlite:PATH" (a file, created when missing; "sqlite::memory:" for a private in-memory database) or
// "postgresql://..." / "postgres://..." (a libpq connection URI). Applies pending migrations. On
// failure returns null and sets `error` (the URL's password is never part of it).
std::unique_ptr<Storage> openStorage(const std::string& url, std::string& error,
                                     const StorageOptions& options = {});

}  // namespace server
