#pragma once

#include "server/storage/BoundSecrets.h"
#include "server/storage/ConnectionPool.h"
#include "server/storage/GroupCommit.h"
#include "server/storage/SqlConnection.h"
#include "server/storage/Storage.h"
#include "server/storage/StorageBudget.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace server {

// The storage rules written once over either database. The SQL is common to both dialects; the few
// places where they differ ask `_dialect`.
class SqlStorage : public Storage {
public:
    std::optional<StoredProfile> getProfile(const std::string& device) override;
    bool queueProfileRead(const std::string& device, ReadDone done) override;
    PutResult putProfile(const std::string& device, const std::string& documentJson, long long revision,
                         bool saveCarriesForcePush) override;
    PutResult putProfile(const std::string& device, const std::string& documentJson, long long revision,
                         bool saveCarriesForcePush, const FinishDocument& finish) override;
    bool queueProfile(const std::string& device, const std::string& documentJson, long long revision,
                      bool saveCarriesForcePush, const FinishDocument& finish, SaveDone done) override;
    void pushProfile(const std::string& device, const std::string& documentJson, long long revision) override;

    SecretCheck bindOrCheckSecret(const std::string& device, const SecretHash& secretHash) override;
    std::optional<SecretCheck> checkKnownSecret(const std::string& device, const SecretHash& secretHash) override;

    bool recordPurchase(const std::string& device, const std::string& orderNumber,
                        const std::string& bodyJson) override;
    std::vector<PurchaseRecord> listPurchases(const std::optional<std::string>& device, int limit) override;
    RefundResult refundPurchase(const std::string& orderNumber) override;
    long long recordAnalytics(const std::string& device, const std::vector<AnalyticsEventRecord>& events) override;
    std::vector<AnalyticsCount> countAnalytics(const std::optional<std::string>& device) override;

    long long createBroadcast(const std::optional<std::string>& device, const std::string& message,
                              long long coins, long long powerups) override;
    std::optional<Broadcast> claimBroadcast(const std::string& device) override;
    std::optional<Broadcast> offerBroadcast(const std::string& device) override;
    int acknowledgeBroadcasts(const std::string& device, const std::vector<long long>& ids) override;
    std::vector<BroadcastRecord> listBroadcasts(int limit) override;

    long long addSupportMessage(const std::string& device, const std::string& name, const std::string& email,
                                const std::string& message, const std::string& bodyJson) override;
    std::vector<SupportMessage> listSupportMessages(int limit) override;

    void updateAccount(const std::string& device, const AccountUpdate& update) override;
    std::optional<Account> getAccount(const std::string& device) override;
    std::vector<Account> listPushAccounts() override;

    void setVersionRules(const std::string& platform, const VersionRules& rules) override;
    std::optional<VersionRules> getVersionRules(const std::string& platform) override;

    long long publishChallenges(const std::optional<std::string>& versionText, bool draft,
                                const std::string& challengesJsonArray) override;
    std::optional<ChallengeSet> getChallenges(long long appVersion, bool includeDrafts) override;
    std::vector<ChallengeSet> listChallengeSets(int limit) override;

    std::string registerPushDevice(const std::string& device, const std::string& fresh) override;
    PushEnqueueResult enqueuePush(const std::string& device, const std::string& dataJson, int maxQueued,
                                  long long expiredBeforeMs, long long* seq) override;
    std::vector<PushMessage> fetchPush(const std::string& device, long long after, long long expiredBeforeMs,
                                       int limit) override;
    void ackPush(const std::string& device, long long upTo, long long expiredBeforeMs) override;
    std::vector<PushMessage> listPush(const std::optional<std::string>& device, int limit) override;
    std::vector<std::string> listPushDevices() override;
    bool grantRewardedUpdate(const std::string& device, long long rule, const std::string& message,
                             long long coins) override;
    bool sharedByProcesses() const override { return _dialect == SqlDialect::POSTGRES; }

    bool healthCheck() override;

    // Lets queued saves finish first.
    ~SqlStorage() override;

protected:
    // Opens the first connection at once and brings the schema up to date on it; throws StorageError.
    SqlStorage(SqlDialect dialect, ConnectionPool::Factory factory, int poolSize);

private:
    // Runs `fn` in a write transaction on one connection, again from the start when the database
    // reports a conflict with another connection.
    template <class Fn>
    auto transaction(Fn&& fn) -> decltype(fn(std::declval<SqlConnection&>()));
    // Runs `fn` (reads, or one idempotent statement) outside an explicit transaction.
    template <class Fn>
    auto autocommit(Fn&& fn) -> decltype(fn(std::declval<SqlConnection&>()));

    // One profile save on its way through the group commit.
    struct ProfileSave {
        const std::string* device = nullptr;
        const std::string* documentJson = nullptr;
        // Null: stored as handed in.
        const FinishDocument* finish = nullptr;
        long long revision = 0;
        bool carriesForcePush = false;
        PutResult result = PutResult::STORED;
        std::exception_ptr failure;
        bool done = false;
        // Set on a queued save: runs once it is written.
        void (*then)(ProfileSave*) = nullptr;
        std::optional<StorageBudget::Clock::time_point> deadline;
        SaveDone whenDone;
    };
    // One queued profile read; reads that wait together are read together, in one read transaction.
    struct ProfileRead {
        std::string device;
        std::optional<StoredProfile> result;
        std::exception_ptr failure;
        bool done = false;
        void (*then)(ProfileRead*) = nullptr;
        std::optional<StorageBudget::Clock::time_point> deadline;
        ReadDone whenDone;
    };
    void readProfiles(const std::vector<ProfileRead*>& batch);
    // The statements of one save, inside a transaction already open.
    PutResult writeProfile(SqlConnection& db, const ProfileSave& save);
    // A batch of saves in one transaction.
    void writeProfiles(const std::vector<ProfileSave*>& batch);
    // The same for the queue's own writer, within the budget of the batch's most patient save.
    void writeQueuedProfiles(const std::vector<ProfileSave*>& batch);

    PushEnqueueResult enqueueLocked(const std::string& device, const std::string& dataJson, int maxQueued,
                                    long long expiredBeforeMs, long long* seq);
    // One row rewritten: proves the database takes writes (at start, and from the health check).
    static void writeHeartbeat(SqlConnection& db);
    void noteWrite(bool succeeded);

    SqlDialect _dialect;
    ConnectionPool _pool;
    BoundSecrets _boundSecrets;
    // Held around each write transaction on SQLite (see transaction()).
    std::recursive_timed_mutex _sqliteWriter;
    // SQLite profile saves that arrive together commit together.
    GroupCommit<ProfileSave> _profileSaves;
    // Writes queued saves; started by the first one.
    std::once_flag _profileWriterStarted;
    std::thread _profileWriter;
    // The same for queued reads, with a thread of their own so that reads never wait behind a commit.
    // Restores come in a steady stream under load and each is quick, so the reader watches for the
    // next a moment instead of sleeping between them. (A save's commit is long next to the gap to the
    // next save; there the watch gains nothing.)
    GroupCommit<ProfileRead> _profileReads{256, std::chrono::microseconds(50)};
    std::once_flag _profileReaderStarted;
    std::thread _profileReader;
    // Wall-clock milliseconds of the last committed write and the last write the database refused.
    std::atomic<long long> _lastWriteOk{0};
    std::atomic<long long> _lastWriteFailed{0};
};

}  // namespace server
