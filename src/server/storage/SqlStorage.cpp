/*
 * Keeps profiles, secrets, purchases, broadcasts, accounts and push messages in SQLite or
 * PostgreSQL through largely the same SQL. Work that must hold together goes through
 * transaction(), reads and a few single-step writes through autocommit(); both lease a pooled
 * connection, run a lambda on it and run it again after a conflict, so a lambda must bear being
 * repeated. On SQLite, profile saves and queued profile reads are gathered into batches that share
 * a transaction, with background threads started on first use and joined by the destructor. Write
 * outcomes are kept as two times, from which healthCheck() judges the database.
 */
#include "server/storage/SqlStorage.h"

#include "server/storage/Migrations.h"
#include "server/storage/StorageBudget.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <type_traits>

namespace server {

namespace {

// Conflicts clear within a few milliseconds; a transaction that keeps conflicting is reported.
constexpr int MAX_ATTEMPTS = 8;
// Outside a request's budget, as long as a connection waits for another process's lock.
constexpr int WRITER_WAIT_MS = 5000;

// Wall-clock milliseconds since 1970: the values are stored in rows and compared after restarts
// and by other servers, for which a steady clock has no common starting point.
long long nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The wait grows with the square of the attempt: 1, 4, 9 and so on up to 49 ms after the seventh,
// 140 ms in all before MAX_ATTEMPTS ends the run. Less time left in the request's budget shortens
// the nap.
void backoff(int attempt) {
    auto nap = std::chrono::milliseconds(attempt * attempt);
    std::this_thread::sleep_for(std::min(nap, StorageBudget::remaining(nap)));
}

// A conflict that outlasted the request's budget or the attempts is reported as busy: nothing was
// written and the client may come back.
[[noreturn]] void giveUp(const SqlError& error) {
    throw StorageBusy(std::string("the database stayed locked: ") + error.what());
}

// Heartbeats are written at most this often; probes in between repeat the last outcome.
constexpr long long HEARTBEAT_EVERY_MS = 5000;
// A failed write keeps the health check failing this long unless a write succeeds since.
constexpr long long WRITE_FAILURE_MEMORY_MS = 60'000;
// The health probe must answer at once even while another connection holds the write lock.
constexpr std::chrono::milliseconds HEARTBEAT_BUDGET{50};

void rollbackQuietly(SqlConnection& connection) {
    try {
        connection.rollback();
    } catch (...) {
        // The transaction's error is the one worth reporting.
    }
}

// Takes its own copy or a moved string, so the parameter list owns the text it binds.
SqlParam text(std::string value) {
    return SqlParam::ofText(std::move(value));
}

SqlParam integer(long long value) {
    return SqlParam::ofInteger(value);
}

// NULL reads as an empty string. The result refers into the row, or to the static `empty`, so it
// must not outlive the row. A column the SELECT did not return throws std::out_of_range.
const std::string& value(const SqlRow& row, std::size_t column) {
    static const std::string empty;
    return row.at(column) ? *row[column] : empty;
}

// NULL reads as 0 here; use optionalNumber() where the two differ.
long long number(const SqlRow& row, std::size_t column) {
    return SqlConnection::toInteger(row.at(column));
}

// Keeps NULL apart from a stored 0, which number() alone would merge.
std::optional<long long> optionalNumber(const SqlRow& row, std::size_t column) {
    if (!row.at(column)) {
        return std::nullopt;
    }
    return number(row, column);
}

// Two lower-case digits per byte, high half first: the byte 0x3c becomes "3c". sameHash() reads
// this form back.
std::string toHex(const SecretHash& hash) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(hash.size() * 2);
    for (std::uint8_t byte : hash) {
        hex.push_back(digits[byte >> 4]);
        hex.push_back(digits[byte & 0x0f]);
    }
    return hex;
}

// Gives 0 to 15, or -1 for anything else. Upper-case letters count as malformed too, since toHex()
// writes lower case.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Every byte is looked at whatever the first difference, so the time taken tells nothing about how
// much of a guessed secret was right.
bool sameHash(const std::string& storedHex, const SecretHash& hash) {
    // Checked first because the loop below indexes two digits for each byte of the hash.
    if (storedHex.size() != hash.size() * 2) {
        return false;
    }
    unsigned difference = 0;
    bool malformed = false;
    for (std::size_t i = 0; i < hash.size(); ++i) {
        int high = hexDigit(storedHex[2 * i]);
        int low = hexDigit(storedHex[2 * i + 1]);
        malformed |= high < 0 || low < 0;
        // Differences are gathered with OR, so one that was seen stays: stored "3c" against 0x3d
        // leaves 0x01. A malformed pair such as "zz" gives -1 twice, which the mask turns into
        // 0xff and which would equal a real 0xff byte; `malformed` is what refuses it.
        difference |= static_cast<unsigned>(((high << 4) | low) & 0xff) ^ hash[i];
    }
    return !malformed && difference == 0;
}

// Reads by position, so both SELECT lists in listPurchases() must keep the order id, device,
// order_number, body, created_at, refunded_at.
PurchaseRecord purchaseFrom(const SqlRow& row) {
    return {number(row, 0), value(row, 1), value(row, 2), value(row, 3), number(row, 4), number(row, 5)};
}

// Positions follow the SELECT in listSupportMessages().
SupportMessage supportMessageFrom(const SqlRow& row) {
    return {number(row, 0), value(row, 1), value(row, 2), value(row, 3),
            value(row, 4),  value(row, 5), number(row, 6)};
}

// Positions follow ACCOUNT_COLUMNS: index 6 is push_opt_out, turned into a bool, and index 7 is
// updated_at.
Account accountFrom(const SqlRow& row) {
    return {value(row, 0), value(row, 1), value(row, 2),       value(row, 3),
            value(row, 4), value(row, 5), number(row, 6) != 0, number(row, 7)};
}

// Positions follow CHALLENGE_COLUMNS, with the draft flag at index 2.
ChallengeSet challengeSetFrom(const SqlRow& row) {
    return {number(row, 0), value(row, 1), number(row, 2) != 0, value(row, 3), number(row, 4)};
}

// The order is part of the contract with accountFrom() and challengeSetFrom(); a column moved or
// inserted here has to be moved there too.
const char* const ACCOUNT_COLUMNS =
    "device, name, device_name, email, opt_in, push_token, push_opt_out, updated_at";
const char* const CHALLENGE_COLUMNS = "id, version_text, draft, challenges, published_at";

}  // namespace

SqlStorage::SqlStorage(SqlDialect dialect, ConnectionPool::Factory factory, int poolSize)
    : _dialect(dialect), _pool(factory, poolSize) {
    // Made directly by the factory and kept out of the pool until the schema is up to date and a
    // test write has gone through. If either fails the constructor throws and no storage object
    // exists.
    auto first = factory();
    Migrations::apply(*first, _dialect);
    // A database that can be read but not written would answer every save with an error: refuse it now.
    try {
        first->exec("CREATE TABLE IF NOT EXISTS heartbeat (id INTEGER PRIMARY KEY, beat_at BIGINT NOT NULL)");
        writeHeartbeat(*first);
        // Gives the health check a starting time, so the first probes need not write a heartbeat.
        noteWrite(true);
    } catch (const StorageError& e) {
        throw StorageError(std::string("the database cannot be written: ") + e.what());
    }
    _pool.add(std::move(first));
}

// Runs fn between begin() and commit() on one leased connection and returns its result after the
// commit. After a retryable conflict everything is rolled back and fn runs again from the top, so
// counters and other state it builds belong inside it, and anything it writes outside must be
// overwritten by the next run.
template <class Fn>
auto SqlStorage::transaction(Fn&& fn) -> decltype(fn(std::declval<SqlConnection&>())) {
    // SQLite takes one writer at a time. Writers of this process queue here and follow one another at
    // once, instead of finding the database locked and napping in the busy handler while the lock is
    // already free again; only another process's lock still goes through the busy handler.
    std::unique_lock<std::recursive_timed_mutex> oneWriter(_sqliteWriter, std::defer_lock);
    // The writer's turn comes before the lease, so a thread waiting here does not occupy a pooled
    // connection that readers could use. The lock is held until the method returns, through all
    // attempts. On PostgreSQL it is never taken.
    if (_dialect == SqlDialect::SQLITE &&
        !oneWriter.try_lock_for(StorageBudget::remaining(std::chrono::milliseconds(WRITER_WAIT_MS)))) {
        throw StorageBusy("another save of this server held the database past the storage budget");
    }
    // Each pass takes a new lease, and the previous one ends with its pass, so a pass after a
    // broken link does not go on with the same lease.
    for (int attempt = 1;; ++attempt) {
        auto lease = _pool.acquire();
        try {
            lease->begin();
        } catch (const SqlError& error) {
            // A pooled connection the database closed while it was idle fails here, before anything
            // was done: a fresh one may simply go ahead.
            if ((error.retryable() || lease->broken()) && attempt < MAX_ATTEMPTS && !StorageBudget::expired()) {
                // No nap is needed here: begin() has either waited for the lock already or found a
                // dead link.
                continue;
            }
            if (error.retryable()) giveUp(error);
            throw;
        }
        try {
            if constexpr (std::is_void_v<decltype(fn(*lease))>) {
                fn(*lease);
                lease->commit();
                noteWrite(true);
                return;
            } else {
                // The result is held back until commit() succeeds, so a caller is not told of a
                // write that was rolled back. A retryable error from commit() itself also leads to
                // a new run.
                auto result = fn(*lease);
                lease->commit();
                noteWrite(true);
                return result;
            }
        } catch (const SqlError& error) {
            rollbackQuietly(*lease);
            // A link lost after begin() is not retried unless the error is marked retryable: if it
            // broke during COMMIT, nobody here can tell whether the changes were kept.
            if (error.retryable()) {
                if (attempt >= MAX_ATTEMPTS || StorageBudget::expired()) giveUp(error);
                backoff(attempt);
                continue;
            }
            noteWrite(false);
            throw;
        } catch (...) {
            // Exceptions that are not SqlError come from fn's own decisions or checks, such as
            // QueueFull or text with a NUL. They undo the transaction but leave the health times
            // alone, as they do not show a database that refuses writes.
            rollbackQuietly(*lease);
            throw;
        }
    }
}

// Runs fn without opening a transaction, so each statement commits by itself unless fn sends its
// own BEGIN. Since no writer lock is taken, reads do not queue behind saves in this process.
template <class Fn>
auto SqlStorage::autocommit(Fn&& fn) -> decltype(fn(std::declval<SqlConnection&>())) {
    for (int attempt = 1;; ++attempt) {
        auto lease = _pool.acquire();
        try {
            return fn(*lease);
        } catch (const SqlError& error) {
            // Unlike transaction(), a broken link is retried wherever it happened. The lambda may
            // therefore run after its statement already took effect, so writes placed here must be
            // harmless to repeat, as the DELETE in ackPush() is.
            if ((error.retryable() || lease->broken()) && attempt < MAX_ATTEMPTS && !StorageBudget::expired()) {
                backoff(attempt);
                continue;
            }
            if (error.retryable()) giveUp(error);
            throw;
        }
    }
}

std::optional<StoredProfile> SqlStorage::getProfile(const std::string& device) {
    return autocommit([&](SqlConnection& db) -> std::optional<StoredProfile> {
        auto result =
            db.exec("SELECT document, revision, force_push FROM profiles WHERE device = $1", {text(device)});
        // No row means that this device has never had a profile stored, which differs from a
        // stored empty document.
        if (result.rows.empty()) {
            return std::nullopt;
        }
        const auto& row = result.rows.front();
        return StoredProfile{value(row, 0), number(row, 1), number(row, 2) != 0};
    });
}

// Hands the read to a background thread and returns true, after which `done` gets the answer.
// False means nothing was queued and `done` will not be called, so the caller has to use
// getProfile() itself.
bool SqlStorage::queueProfileRead(const std::string& device, ReadDone done) {
    // Batching pays on SQLite, where every read transaction takes and drops file locks; PostgreSQL
    // reads are a round trip each whatever the batch.
    if (_dialect != SqlDialect::SQLITE) return false;
    // The reader thread starts with the first queued read, so a storage that never queues one has
    // no such thread; call_once keeps simultaneous first callers from starting two.
    std::call_once(_profileReaderStarted, [this] {
        _profileReader = std::thread([this] {
            _profileReads.drain([this](const std::vector<ProfileRead*>& batch) { readProfiles(batch); });
        });
    });
    auto read = std::make_unique<ProfileRead>();
    read->device = device;
    // Taken on the caller's thread, where the request's budget applies; readProfiles() opens a
    // scope from it on the reader thread.
    read->deadline = StorageBudget::deadline();
    read->whenDone = std::move(done);
    // Takes the entry back from the queue and frees it on every path. A callback that is still set
    // was not answered by readProfiles(), so it is answered here with the result and failure the
    // entry holds.
    read->then = [](ProfileRead* finished) {
        std::unique_ptr<ProfileRead> owned(finished);
        // Answered already, as soon as its row was read.
        if (!owned->whenDone) return;
        ReadDone whenDone = std::move(owned->whenDone);
        std::optional<StoredProfile> result = std::move(owned->result);
        std::exception_ptr failure = owned->failure;
        // The callback and its arguments were moved out first, so the entry is gone before foreign
        // code runs and whatever that code does cannot touch it.
        owned.reset();
        whenDone(std::move(result), failure);
    };
    // Ownership passes to the queue here and returns to a unique_ptr in `then`; nothing may use
    // `read` after this line.
    _profileReads.post(*read.release());
    return true;
}

// Reads the batch under its latest deadline, so an entry with little time left does not cut the
// others short. With deadlines 40 ms and 200 ms away the scope is 200 ms; entries without one are
// passed over, and if none has one no scope is opened.
void SqlStorage::readProfiles(const std::vector<ProfileRead*>& batch) {
    std::optional<StorageBudget::Clock::time_point> latest;
    for (const ProfileRead* read : batch) {
        if (read->deadline && (!latest || *read->deadline > *latest)) latest = read->deadline;
    }
    std::optional<StorageBudget::Scope> budget;
    if (latest) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*latest - StorageBudget::Clock::now());
        // A deadline that passed while the batch was queued still yields 1 ms, never zero or a
        // negative budget.
        budget.emplace(std::max(left, std::chrono::milliseconds(1)));
    }
    autocommit([&](SqlConnection& db) {
        // One snapshot for the whole batch: its locks are taken once, not once per read.
        db.exec("BEGIN");
        try {
            for (ProfileRead* read : batch) {
                // Answered while a retry could still read the batch again.
                if (!read->whenDone) continue;
                auto result = db.exec("SELECT document, revision, force_push FROM profiles WHERE device = $1",
                                      {text(read->device)});
                std::optional<StoredProfile> stored;
                if (!result.rows.empty()) {
                    auto& row = result.rows.front();
                    // The document is moved out of the row to spare a copy of a possibly long
                    // text; column 0 must not be read after this.
                    stored = StoredProfile{row.at(0) ? std::move(*row[0]) : std::string(), number(row, 1),
                                           number(row, 2) != 0};
                }
                // Each restore is answered as soon as its row is read, not when the whole batch is: its
                // connection writes the reply while the rest are read, instead of every reply of a large
                // batch leaving at once after it. What was read is committed data either way.
                ReadDone whenDone = std::move(read->whenDone);
                // Moving a callback does not promise to leave it empty, and the emptiness is what
                // marks this read as answered, both for a repeated batch and for `then`.
                read->whenDone = nullptr;
                whenDone(std::move(stored), nullptr);
            }
            db.exec("COMMIT");
        } catch (...) {
            // Without this the connection would go back to the pool inside an open transaction,
            // and the next BEGIN on it would fail. After a retryable error autocommit() runs the
            // batch again for the reads not yet answered.
            rollbackQuietly(db);
            throw;
        }
    });
}

// Judges one save against the stored row and writes it if it wins; the caller supplies the
// transaction that holds the lock between the two. A pending force push is checked first and
// refuses even a newer revision unless the save carries that push. Then the revision decides: with
// 7 stored, 6 is STALE, while 7 and 8 are written.
PutResult SqlStorage::writeProfile(SqlConnection& db, const ProfileSave& save) {
    // SQLite's write lock already covers the read; PostgreSQL locks the row against the other servers.
    static const std::string sqliteSelect = "SELECT revision, force_push FROM profiles WHERE device = $1";
    static const std::string postgresSelect =
        "SELECT revision, force_push FROM profiles WHERE device = $1 FOR UPDATE";
    static const std::string sqliteSelectDocument =
        "SELECT revision, force_push, document FROM profiles WHERE device = $1";
    static const std::string postgresSelectDocument =
        "SELECT revision, force_push, document FROM profiles WHERE device = $1 FOR UPDATE";
    // The document is fetched just for saves with a `finish` step, so that the others do not load
    // a text they would not look at.
    const std::string& select =
        save.finish ? (_dialect == SqlDialect::POSTGRES ? postgresSelectDocument : sqliteSelectDocument)
                    : (_dialect == SqlDialect::POSTGRES ? postgresSelect : sqliteSelect);
    // Goes round again after a lost race for the first copy. FOR UPDATE locks nothing when there
    // is no row, so two servers can both reach the INSERT; the loser then finds the winner's row
    // and is judged by the rules below.
    for (;;) {
        auto stored = db.exec(select, {text(*save.device)});
        long long now = nowMs();
        std::string finished;
        // Starts from a fresh copy of the submitted document on every pass and gets the stored
        // one, or null for a first save. It runs before the verdict and again after a lost race or
        // a conflict, so it must not count on running once or on its text being kept.
        if (save.finish) {
            finished = *save.documentJson;
            (*save.finish)(stored.rows.empty() ? nullptr : &value(stored.rows.front(), 2), finished);
        }
        const std::string& document = save.finish ? finished : *save.documentJson;
        if (stored.rows.empty()) {
            auto inserted = db.exec(
                "INSERT INTO profiles (device, document, revision, force_push, updated_at)"
                " VALUES ($1, $2, $3, 0, $4) ON CONFLICT (device) DO NOTHING",
                {text(*save.device), text(document), integer(save.revision), integer(now)});
            // With DO NOTHING an existing row is no error, just 0 affected rows.
            if (inserted.affected == 1) {
                return PutResult::STORED;
            }
            // Another server stored this device's first copy meanwhile: judge against that one.
            continue;
        }
        const auto& row = stored.rows.front();
        bool forcePush = number(row, 1) != 0;
        // Set by pushProfile(): the pushed document must reach the device before the device's own
        // saves may replace it.
        if (forcePush && !save.carriesForcePush) {
            return PutResult::PUSH_PENDING;
        }
        if (number(row, 0) > save.revision) {
            return PutResult::STALE;
        }
        // Clearing force_push is what lets later ordinary saves through again; it happens in the
        // same statement that stores the save carrying the push.
        db.exec(
            "UPDATE profiles SET document = $2, revision = $3, force_push = 0, updated_at = $4"
            " WHERE device = $1",
            {text(*save.device), text(document), integer(save.revision), integer(now)});
        return PutResult::STORED;
    }
}

// Writes the whole batch in one transaction and leaves each outcome in its save's `result` or
// `failure`. If three saves come in and the second fails, the first run is rolled back and the
// next commits the first and third. Errors of the transaction as a whole, such as StorageBusy,
// leave this method as exceptions.
void SqlStorage::writeProfiles(const std::vector<ProfileSave*>& batch) {
    // A save that fails is taken out and the batch's transaction run again without it, so the others
    // commit as they would have alone and none of them is reported stored on the strength of a
    // transaction that did not commit. (Savepoints would do the same at a cost on every save; failures
    // are rare.)
    struct OneSaveFailed {};
    std::vector<ProfileSave*> pending = batch;
    while (!pending.empty()) {
        try {
            transaction([&](SqlConnection& db) {
                for (ProfileSave* save : pending) {
                    try {
                        // A result set in a run that is rolled back is overwritten by the next
                        // run, so it counts once the transaction has committed.
                        save->result = writeProfile(db, *save);
                    } catch (const SqlError& error) {
                        // A conflict with another connection: the whole transaction again, as it stands.
                        if (error.retryable()) throw;
                        // The error is kept in the save because OneSaveFailed carries nothing; the
                        // filter below finds the save by it.
                        save->failure = std::current_exception();
                        throw OneSaveFailed{};
                    } catch (const std::exception&) {
                        // Text the database cannot hold, or a document that could not be finished.
                        save->failure = std::current_exception();
                        throw OneSaveFailed{};
                    }
                }
            });
            break;
        } catch (const OneSaveFailed&) {
            // The failed run stopped at its first bad save, so each round removes one and the loop
            // ends with a commit or an empty list.
            std::erase_if(pending, [](const ProfileSave* save) { return save->failure != nullptr; });
        }
    }
    // A save the database refused has to show in the health check even when the others committed after
    // it, as it would have on its own.
    for (const ProfileSave* save : batch) {
        if (!save->failure) continue;
        try {
            std::rethrow_exception(save->failure);
        } catch (const SqlError&) {
            // healthCheck() counts a failure only if it is later than the last success, and the
            // commit of the others may have been noted in this same millisecond. With a success at
            // 1000 and the clock at 1000, 1001 is stored.
            _lastWriteFailed.store(std::max(nowMs(), _lastWriteOk.load() + 1), std::memory_order_relaxed);
        } catch (...) {
        }
    }
}

PutResult SqlStorage::putProfile(const std::string& device, const std::string& documentJson,
                                 long long revision, bool saveCarriesForcePush) {
    // An empty FinishDocument means that the document is stored exactly as given.
    return putProfile(device, documentJson, revision, saveCarriesForcePush, FinishDocument());
}

PutResult SqlStorage::putProfile(const std::string& device, const std::string& documentJson,
                                 long long revision, bool saveCarriesForcePush,
                                 const FinishDocument& finish) {
    ProfileSave save;
    // Left unset for an empty function, since writeProfile() takes a set pointer as a step it can
    // call.
    if (finish) save.finish = &finish;
    save.device = &device;
    save.documentJson = &documentJson;
    save.revision = revision;
    save.carriesForcePush = saveCarriesForcePush;
    save.deadline = StorageBudget::deadline();
    if (_dialect == SqlDialect::POSTGRES) {
        // Several servers write PostgreSQL at once, each row under its own lock: nothing to gain from
        // holding one transaction open over other devices' rows.
        return transaction([&](SqlConnection& db) { return writeProfile(db, save); });
    }
    // The save and the strings it points to live on this thread's stack, and its result is read
    // right after, so submit() must not return before the batch holding this save is done.
    _profileSaves.submit(save, [this](const std::vector<ProfileSave*>& batch) { writeProfiles(batch); });
    return save.result;
}

// Queues the save for the writer thread and returns true, or returns false with nothing queued, in
// which case the caller uses putProfile(). `device`, `documentJson` and `finish` are kept by
// pointer: the caller must keep them alive and unchanged until `done` is called.
bool SqlStorage::queueProfile(const std::string& device, const std::string& documentJson, long long revision,
                              bool saveCarriesForcePush, const FinishDocument& finish, SaveDone done) {
    // PostgreSQL saves one transaction each (see putProfile), and a thread waiting on it is cheap next
    // to the round trip.
    if (_dialect != SqlDialect::SQLITE) return false;
    // Started on first use, as the reader thread is in queueProfileRead().
    std::call_once(_profileWriterStarted, [this] {
        _profileWriter = std::thread([this] {
            _profileSaves.drain([this](const std::vector<ProfileSave*>& batch) { writeQueuedProfiles(batch); });
        });
    });
    auto save = std::make_unique<ProfileSave>();
    if (finish) save->finish = &finish;
    save->device = &device;
    save->documentJson = &documentJson;
    save->revision = revision;
    save->carriesForcePush = saveCarriesForcePush;
    save->deadline = StorageBudget::deadline();
    save->whenDone = std::move(done);
    // Result and failure are copied out and the entry freed before the callback runs. From that
    // call on nothing here refers to the caller's strings, so the callback may release them.
    save->then = [](ProfileSave* written) {
        std::unique_ptr<ProfileSave> owned(written);
        SaveDone whenDone = std::move(owned->whenDone);
        PutResult result = owned->result;
        std::exception_ptr failure = owned->failure;
        owned.reset();
        whenDone(result, failure);
    };
    // The queue holds the entry from here until `then` takes it back.
    _profileSaves.post(*save.release());
    return true;
}

// The writer thread has no request budget of its own, so the batch borrows the latest deadline
// among its saves, as readProfiles() does. A save with less time left may thus be settled after
// its own deadline, but does not make the others fail early.
void SqlStorage::writeQueuedProfiles(const std::vector<ProfileSave*>& batch) {
    std::optional<StorageBudget::Clock::time_point> latest;
    for (const ProfileSave* save : batch) {
        if (save->deadline && (!latest || *save->deadline > *latest)) latest = save->deadline;
    }
    if (!latest) {
        writeProfiles(batch);
        return;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*latest - StorageBudget::Clock::now());
    StorageBudget::Scope budget(std::max(left, std::chrono::milliseconds(1)));
    writeProfiles(batch);
}

// Both queues are closed before either thread is joined, since the threads sit in drain() until
// then. A thread that was never started is not joinable and is skipped; one left joinable would
// end the process when its std::thread is destroyed.
SqlStorage::~SqlStorage() {
    _profileSaves.close();
    _profileReads.close();
    if (_profileWriter.joinable()) _profileWriter.join();
    if (_profileReader.joinable()) _profileReader.join();
}

// Replaces the stored profile whatever its revision, which may also go down, and sets force_push.
// From then on writeProfile() answers PUSH_PENDING to saves that do not carry the push.
void SqlStorage::pushProfile(const std::string& device, const std::string& documentJson, long long revision) {
    transaction([&](SqlConnection& db) {
        db.exec(
            "INSERT INTO profiles (device, document, revision, force_push, updated_at)"
            " VALUES ($1, $2, $3, 1, $4) ON CONFLICT (device) DO UPDATE SET"
            " document = excluded.document, revision = excluded.revision, force_push = 1,"
            " updated_at = excluded.updated_at",
            {text(device), text(documentJson), integer(revision), integer(nowMs())});
    });
}

// Answers from memory without touching the database; nullopt means that this process does not
// remember the device and the table has to be asked. As in sameHash(), all bytes are compared
// before the verdict.
std::optional<SecretCheck> SqlStorage::checkKnownSecret(const std::string& device, const SecretHash& secretHash) {
    std::optional<SecretHash> bound = _boundSecrets.find(device);
    if (!bound) return std::nullopt;
    unsigned difference = 0;
    for (std::size_t i = 0; i < secretHash.size(); ++i) difference |= (*bound)[i] ^ secretHash[i];
    return difference == 0 ? SecretCheck::MATCH : SecretCheck::MISMATCH;
}

// The first secret a device presents becomes its secret, and later ones are compared with it. The
// INSERT runs outside a transaction: if the link breaks after it took effect, the retry finds the
// row and answers MATCH instead of BOUND.
SecretCheck SqlStorage::bindOrCheckSecret(const std::string& device, const SecretHash& secretHash) {
    if (std::optional<SecretCheck> known = checkKnownSecret(device, secretHash)) return *known;
    const std::string select = "SELECT secret_hash FROM device_secrets WHERE device = $1";
    // Every request checks its secret; the common case is one read without the write lock.
    SecretCheck check = autocommit([&](SqlConnection& db) {
        auto stored = db.exec(select, {text(device)});
        if (stored.rows.empty()) {
            auto inserted = db.exec(
                "INSERT INTO device_secrets (device, secret_hash, bound_at) VALUES ($1, $2, $3)"
                " ON CONFLICT (device) DO NOTHING",
                {text(device), text(toHex(secretHash)), integer(nowMs())});
            if (inserted.affected == 1) {
                return SecretCheck::BOUND;
            }
            // The other first request won the race: this one is judged against its secret.
            stored = db.exec(select, {text(device)});
            if (stored.rows.empty()) {
                throw StorageError("device secret vanished while binding");
            }
        }
        return sameHash(value(stored.rows.front(), 0), secretHash) ? SecretCheck::MATCH
                                                                   : SecretCheck::MISMATCH;
    });
    // On a mismatch the hash at hand is not the device's, and remembering it would let it pass
    // from memory next time.
    if (check != SecretCheck::MISMATCH) _boundSecrets.remember(device, secretHash);
    return check;
}

// True the first time an order number is seen, false for a repeat. The number is unique across
// devices, so a second device sending the same order gets false as well, and the first record
// stays untouched.
bool SqlStorage::recordPurchase(const std::string& device, const std::string& orderNumber,
                                const std::string& bodyJson) {
    return transaction([&](SqlConnection& db) {
        auto inserted = db.exec(
            "INSERT INTO purchases (device, order_number, body, created_at) VALUES ($1, $2, $3, $4)"
            " ON CONFLICT (order_number) DO NOTHING",
            {text(device), text(orderNumber), text(bodyJson), integer(nowMs())});
        return inserted.affected == 1;
    });
}

std::vector<PurchaseRecord> SqlStorage::listPurchases(const std::optional<std::string>& device, int limit) {
    // A negative LIMIT means no limit in SQLite and an error in PostgreSQL; 0 gives an empty list
    // on both.
    limit = std::max(0, limit);
    return autocommit([&](SqlConnection& db) {
        SqlResult result;
        // Newest first in both branches. COALESCE turns a missing refund time into 0, so 0 in the
        // record means not refunded.
        if (device) {
            result = db.exec(
                "SELECT id, device, order_number, body, created_at, COALESCE(refunded_at, 0) FROM purchases"
                " WHERE device = $1"
                " ORDER BY id DESC LIMIT $2",
                {text(*device), integer(limit)});
        } else {
            result = db.exec(
                "SELECT id, device, order_number, body, created_at, COALESCE(refunded_at, 0) FROM purchases"
                " ORDER BY id DESC LIMIT $1",
                {integer(limit)});
        }
        std::vector<PurchaseRecord> purchases;
        for (const auto& row : result.rows) {
            purchases.push_back(purchaseFrom(row));
        }
        return purchases;
    });
}

RefundResult SqlStorage::refundPurchase(const std::string& orderNumber) {
    return transaction([&](SqlConnection& db) {
        // The IS NULL condition makes the update itself the test: of two simultaneous refunds, one
        // changes the row and the other gets 0 affected rows. The SELECT below then tells a
        // repeated refund from an unknown order.
        auto updated = db.exec("UPDATE purchases SET refunded_at = $1 WHERE order_number = $2 AND refunded_at IS NULL",
                               {integer(nowMs()), text(orderNumber)});
        if (updated.affected == 1) return RefundResult::REFUNDED;
        auto known = db.exec("SELECT id FROM purchases WHERE order_number = $1", {text(orderNumber)});
        return known.rows.empty() ? RefundResult::UNKNOWN_ORDER : RefundResult::ALREADY_REFUNDED;
    });
}

// Returns how many events were new. A client may send lines again: of five events with three
// already stored, two are inserted and 2 is returned. All of a call's events share one arrival
// time and are stored together or not at all.
long long SqlStorage::recordAnalytics(const std::string& device, const std::vector<AnalyticsEventRecord>& events) {
    return transaction([&](SqlConnection& db) {
        // Declared inside the lambda so that a run repeated after a conflict counts from 0 again.
        long long inserted = 0;
        const long long now = nowMs();
        for (const AnalyticsEventRecord& event : events) {
            auto result = db.exec(
                "INSERT INTO analytics_events (device, line_offset, line_hash, name, kind, body, received_at)"
                " VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT (device, line_offset, line_hash) DO NOTHING",
                {text(device), integer(event.offset), text(event.lineHash), text(event.name), text(event.kind),
                 text(event.bodyJson), integer(now)});
            inserted += result.affected;
        }
        return inserted;
    });
}

// Totals for each pair of name and kind, the most frequent first. With a device given, the
// distinct-device count is 1 in every row.
std::vector<AnalyticsCount> SqlStorage::countAnalytics(const std::optional<std::string>& device) {
    return autocommit([&](SqlConnection& db) {
        SqlResult result;
        if (device) {
            result = db.exec(
                "SELECT name, kind, COUNT(*), COUNT(DISTINCT device) FROM analytics_events WHERE device = $1"
                " GROUP BY name, kind ORDER BY COUNT(*) DESC, name",
                {text(*device)});
        } else {
            result = db.exec(
                "SELECT name, kind, COUNT(*), COUNT(DISTINCT device) FROM analytics_events"
                " GROUP BY name, kind ORDER BY COUNT(*) DESC, name");
        }
        std::vector<AnalyticsCount> counts;
        for (const auto& row : result.rows) counts.push_back({value(row, 0), value(row, 1), number(row, 2), number(row, 3)});
        return counts;
    });
}

// An absent device is stored as NULL and addresses every device; otherwise the broadcast is for
// that one alone. Returns the new id, which claims refer to.
long long SqlStorage::createBroadcast(const std::optional<std::string>& device, const std::string& message,
                                      long long coins, long long powerups) {
    return transaction([&](SqlConnection& db) {
        auto result = db.exec(
            "INSERT INTO broadcasts (device, message, coins, powerups, created_at)"
            " VALUES ($1, $2, $3, $4, $5) RETURNING id",
            {SqlParam::ofText(device), text(message), integer(coins), integer(powerups), integer(nowMs())});
        return number(result.rows.at(0), 0);
    });
}

// Hands out the oldest broadcast this device has not had and marks it claimed in the same
// transaction, so it is given once. The loop runs again when another claimer took that one between
// the SELECT and the INSERT; the next SELECT passes over it.
std::optional<Broadcast> SqlStorage::claimBroadcast(const std::string& device) {
    return transaction([&](SqlConnection& db) -> std::optional<Broadcast> {
        for (;;) {
            auto next = db.exec(
                "SELECT b.id, b.message, b.coins, b.powerups FROM broadcasts b"
                " WHERE (b.device IS NULL OR b.device = $1) AND NOT EXISTS"
                " (SELECT 1 FROM broadcast_claims c WHERE c.broadcast_id = b.id AND c.device = $1)"
                " ORDER BY b.id LIMIT 1",
                {text(device)});
            if (next.rows.empty()) {
                return std::nullopt;
            }
            const auto& row = next.rows.front();
            Broadcast broadcast{number(row, 0), value(row, 1), number(row, 2), number(row, 3)};
            // The key decides between concurrent claimers: whoever inserts first has the gift.
            auto claimed = db.exec(
                "INSERT INTO broadcast_claims (broadcast_id, device, claimed_at)"
                " VALUES ($1, $2, $3) ON CONFLICT (broadcast_id, device) DO NOTHING",
                {integer(broadcast.id), text(device), integer(nowMs())});
            if (claimed.affected == 1) {
                return broadcast;
            }
        }
    });
}

// Shows the same broadcast that claimBroadcast() would take but records nothing, so repeated calls
// return it until acknowledgeBroadcasts() stores the claim. A reply lost on the way therefore does
// not cost the device its gift.
std::optional<Broadcast> SqlStorage::offerBroadcast(const std::string& device) {
    return autocommit([&](SqlConnection& db) -> std::optional<Broadcast> {
        auto next = db.exec(
            "SELECT b.id, b.message, b.coins, b.powerups FROM broadcasts b"
            " WHERE (b.device IS NULL OR b.device = $1) AND NOT EXISTS"
            " (SELECT 1 FROM broadcast_claims c WHERE c.broadcast_id = b.id AND c.device = $1)"
            " ORDER BY b.id LIMIT 1",
            {text(device)});
        if (next.rows.empty()) return std::nullopt;
        const auto& row = next.rows.front();
        return Broadcast{number(row, 0), value(row, 1), number(row, 2), number(row, 3)};
    });
}

int SqlStorage::acknowledgeBroadcasts(const std::string& device, const std::vector<long long>& ids) {
    // Returns before a transaction is opened, so an empty list does not wait for the write lock.
    if (ids.empty()) return 0;
    return transaction([&](SqlConnection& db) {
        int acknowledged = 0;
        for (long long id : ids) {
            // Only a broadcast meant for this device can be acknowledged by it.
            auto inserted = db.exec(
                "INSERT INTO broadcast_claims (broadcast_id, device, claimed_at)"
                " SELECT b.id, $2, $3 FROM broadcasts b WHERE b.id = $1 AND (b.device IS NULL OR b.device = $2)"
                " ON CONFLICT (broadcast_id, device) DO NOTHING",
                {integer(id), text(device), integer(nowMs())});
            // Counts new claims alone: ids 7 and 7 give 1, and an unknown id, one for another
            // device or one claimed earlier adds 0.
            acknowledged += static_cast<int>(inserted.affected);
        }
        return acknowledged;
    });
}

std::vector<BroadcastRecord> SqlStorage::listBroadcasts(int limit) {
    limit = std::max(0, limit);
    return autocommit([&](SqlConnection& db) {
        auto result = db.exec(
            "SELECT b.id, b.device, b.message, b.coins, b.powerups, b.created_at,"
            " (SELECT COUNT(*) FROM broadcast_claims c WHERE c.broadcast_id = b.id)"
            " FROM broadcasts b ORDER BY b.id DESC LIMIT $1",
            {integer(limit)});
        std::vector<BroadcastRecord> broadcasts;
        for (const auto& row : result.rows) {
            // The device is passed on as an optional, not through value(), so a broadcast to
            // everyone stays distinct from one with an empty device.
            broadcasts.push_back({number(row, 0), row.at(1), value(row, 2), number(row, 3), number(row, 4),
                                  number(row, 5), number(row, 6)});
        }
        return broadcasts;
    });
}

long long SqlStorage::addSupportMessage(const std::string& device, const std::string& name,
                                        const std::string& email, const std::string& message,
                                        const std::string& bodyJson) {
    return transaction([&](SqlConnection& db) {
        auto result = db.exec(
            "INSERT INTO support_messages (device, name, email, message, body, created_at)"
            " VALUES ($1, $2, $3, $4, $5, $6) RETURNING id",
            {text(device), text(name), text(email), text(message), text(bodyJson), integer(nowMs())});
        return number(result.rows.at(0), 0);
    });
}

std::vector<SupportMessage> SqlStorage::listSupportMessages(int limit) {
    limit = std::max(0, limit);
    return autocommit([&](SqlConnection& db) {
        auto result = db.exec(
            "SELECT id, device, name, email, message, body, created_at FROM support_messages"
            " ORDER BY id DESC LIMIT $1",
            {integer(limit)});
        std::vector<SupportMessage> messages;
        for (const auto& row : result.rows) {
            messages.push_back(supportMessageFrom(row));
        }
        return messages;
    });
}

// Changes just the fields present in the update; absent ones are bound as NULL and keep their
// stored value. An empty string is not NULL, so it does clear a field. For a new device the absent
// fields start as empty text and 0.
void SqlStorage::updateAccount(const std::string& device, const AccountUpdate& update) {
    std::optional<long long> optOut;
    if (update.pushOptOut) {
        optOut = *update.pushOptOut ? 1 : 0;
    }
    transaction([&](SqlConnection& db) {
        // The update part uses $2 to $7 rather than excluded.*: the excluded row already went
        // through COALESCE in VALUES, so an absent name would be '' there and wipe the stored one.
        db.exec(
            "INSERT INTO accounts (device, name, device_name, email, opt_in, push_token, push_opt_out, "
            "updated_at)"
            " VALUES ($1, COALESCE($2, ''), COALESCE($3, ''), COALESCE($4, ''), COALESCE($5, ''),"
            " COALESCE($6, ''), COALESCE($7, 0), $8)"
            " ON CONFLICT (device) DO UPDATE SET"
            " name = COALESCE($2, accounts.name),"
            " device_name = COALESCE($3, accounts.device_name),"
            " email = COALESCE($4, accounts.email),"
            " opt_in = COALESCE($5, accounts.opt_in),"
            " push_token = COALESCE($6, accounts.push_token),"
            " push_opt_out = COALESCE($7, accounts.push_opt_out),"
            " updated_at = $8",
            {text(device), SqlParam::ofText(update.name), SqlParam::ofText(update.deviceName),
             SqlParam::ofText(update.email), SqlParam::ofText(update.optIn),
             SqlParam::ofText(update.pushToken), SqlParam::ofInteger(optOut), integer(nowMs())});
    });
}

std::optional<Account> SqlStorage::getAccount(const std::string& device) {
    return autocommit([&](SqlConnection& db) -> std::optional<Account> {
        auto result = db.exec(std::string("SELECT ") + ACCOUNT_COLUMNS + " FROM accounts WHERE device = $1",
                              {text(device)});
        if (result.rows.empty()) {
            return std::nullopt;
        }
        return accountFrom(result.rows.front());
    });
}

// An account qualifies with a non-empty push token and no opt-out; updating either through
// updateAccount() changes this list.
std::vector<Account> SqlStorage::listPushAccounts() {
    return autocommit([&](SqlConnection& db) {
        auto result = db.exec(std::string("SELECT ") + ACCOUNT_COLUMNS +
                              " FROM accounts WHERE push_token <> '' AND push_opt_out = 0 ORDER BY device");
        std::vector<Account> accounts;
        for (const auto& row : result.rows) {
            accounts.push_back(accountFrom(row));
        }
        return accounts;
    });
}

// Replaces all three limits at once. An absent one is written as NULL and so removes the earlier
// limit, unlike updateAccount(), where absent means unchanged.
void SqlStorage::setVersionRules(const std::string& platform, const VersionRules& rules) {
    transaction([&](SqlConnection& db) {
        db.exec(
            "INSERT INTO version_rules (platform, force_below, recommend_below, rewarded_below, updated_at)"
            " VALUES ($1, $2, $3, $4, $5) ON CONFLICT (platform) DO UPDATE SET"
            " force_below = excluded.force_below, recommend_below = excluded.recommend_below,"
            " rewarded_below = excluded.rewarded_below, updated_at = excluded.updated_at",
            {text(platform), SqlParam::ofInteger(rules.forceBelow), SqlParam::ofInteger(rules.recommendBelow),
             SqlParam::ofInteger(rules.rewardedBelow), integer(nowMs())});
    });
}

std::optional<VersionRules> SqlStorage::getVersionRules(const std::string& platform) {
    return autocommit([&](SqlConnection& db) -> std::optional<VersionRules> {
        auto result = db.exec(
            "SELECT force_below, recommend_below, rewarded_below FROM version_rules"
            " WHERE platform = $1",
            {text(platform)});
        if (result.rows.empty()) {
            return std::nullopt;
        }
        const auto& row = result.rows.front();
        // optionalNumber() keeps a limit that was not set from turning into a limit of 0.
        return VersionRules{optionalNumber(row, 0), optionalNumber(row, 1), optionalNumber(row, 2)};
    });
}

// Adds a new set and leaves the earlier ones in place; the highest id is the one getChallenges()
// serves. An absent version text is stored as an empty string.
long long SqlStorage::publishChallenges(const std::optional<std::string>& versionText, bool draft,
                                        const std::string& challengesJsonArray) {
    return transaction([&](SqlConnection& db) {
        auto result = db.exec(
            "INSERT INTO challenge_sets (version_text, draft, challenges, published_at)"
            " VALUES ($1, $2, $3, $4) RETURNING id",
            {text(versionText.value_or("")), integer(draft ? 1 : 0), text(challengesJsonArray),
             integer(nowMs())});
        return number(result.rows.at(0), 0);
    });
}

std::optional<ChallengeSet> SqlStorage::getChallenges(long long /*appVersion*/, bool includeDrafts) {
    return autocommit([&](SqlConnection& db) -> std::optional<ChallengeSet> {
        // With set 4 published and set 5 a draft, the flag 0 selects set 4 and the flag 1 selects
        // set 5, because drafts then take part in the ordering by id.
        auto result = db.exec(std::string("SELECT ") + CHALLENGE_COLUMNS +
                                  " FROM challenge_sets WHERE draft = 0 OR $1 = 1 ORDER BY id DESC LIMIT 1",
                              {integer(includeDrafts ? 1 : 0)});
        if (result.rows.empty()) {
            return std::nullopt;
        }
        return challengeSetFrom(result.rows.front());
    });
}

// Newest first, drafts included.
std::vector<ChallengeSet> SqlStorage::listChallengeSets(int limit) {
    limit = std::max(0, limit);
    return autocommit([&](SqlConnection& db) {
        auto result = db.exec(
            std::string("SELECT ") + CHALLENGE_COLUMNS + " FROM challenge_sets ORDER BY id DESC LIMIT $1",
            {integer(limit)});
        std::vector<ChallengeSet> sets;
        for (const auto& row : result.rows) {
            sets.push_back(challengeSetFrom(row));
        }
        return sets;
    });
}

// Proves that a write can be committed by updating the single row with id 1, so the table does not
// grow. It works on the connection it is given, without retries and without transaction(), because
// the constructor calls it before the pool has a connection. The caller notes the outcome.
void SqlStorage::writeHeartbeat(SqlConnection& db) {
    db.begin();
    try {
        db.exec("INSERT INTO heartbeat (id, beat_at) VALUES (1, $1)"
                " ON CONFLICT (id) DO UPDATE SET beat_at = excluded.beat_at",
                {integer(nowMs())});
        db.commit();
    } catch (...) {
        rollbackQuietly(db);
        throw;
    }
}

void SqlStorage::noteWrite(bool succeeded) {
    (succeeded ? _lastWriteOk : _lastWriteFailed).store(nowMs(), std::memory_order_relaxed);
}

// Tests reading each time and writing at intervals. After a failed write, a probe 3 s later
// repeats the failure, while one 6 s later tries a heartbeat, whose success makes the database
// healthy again. Exceptions, including a pool that has no connection to give, count as unhealthy.
bool SqlStorage::healthCheck() {
    try {
        // Opened before the lease so that waiting for a connection falls under the same limit.
        StorageBudget::Scope budget(HEARTBEAT_BUDGET);
        auto lease = _pool.acquire();
        auto result = lease->exec("SELECT 1");
        if (result.rows.size() != 1) return false;
        long long now = nowMs();
        long long last = std::max(_lastWriteOk.load(), _lastWriteFailed.load());
        // Both outcomes postpone the next heartbeat, so ordinary saves make it unnecessary. A
        // heartbeat stopped by a lock changes neither time, and the next probe tries again.
        if (now - last >= HEARTBEAT_EVERY_MS) {
            try {
                writeHeartbeat(*lease);
                noteWrite(true);
            } catch (const SqlError& error) {
                // A lock held elsewhere is not a failing disk: saves wait their budget and say busy.
                if (!error.retryable()) noteWrite(false);
            }
        }
        long long failed = _lastWriteFailed.load();
        // The comparison is strict, so a success noted in the same millisecond as a failure wins.
        return !(failed > _lastWriteOk.load() && nowMs() - failed < WRITE_FAILURE_MEMORY_MS);
    } catch (...) {
        return false;
    }
}

}  // namespace server

// --- push relay ------------------------------------------------------------------------------

namespace server {

// Returns the token in force: `fresh` for a new device, otherwise the one stored first. Two
// simultaneous registrations thus get the same token. last_seq starts at 0, so the first message
// gets number 1.
std::string SqlStorage::registerPushDevice(const std::string& device, const std::string& fresh) {
    return transaction([&](SqlConnection& db) {
        db.exec(
            "INSERT INTO push_devices (device, token, last_seq, registered_at) VALUES ($1, $2, 0, $3)"
            " ON CONFLICT (device) DO NOTHING",
            {text(device), text(fresh), integer(nowMs())});
        auto result = db.exec("SELECT token FROM push_devices WHERE device = $1", {text(device)});
        if (result.rows.empty()) throw StorageError("push device row vanished");
        return value(result.rows.front(), 0);
    });
}

namespace {
// Leaves the enqueue transaction without keeping its seq increment.
struct QueueFull {};
}  // namespace

// QueueFull is caught outside the transaction, after it has been rolled back. Returning QUEUE_FULL
// from inside would commit the raised last_seq and leave a gap in the numbers.
PushEnqueueResult SqlStorage::enqueuePush(const std::string& device, const std::string& dataJson, int maxQueued,
                                          long long expiredBeforeMs, long long* seq) {
    try {
        return enqueueLocked(device, dataJson, maxQueued, expiredBeforeMs, seq);
    } catch (const QueueFull&) {
        return PushEnqueueResult::QUEUE_FULL;
    }
}

PushEnqueueResult SqlStorage::enqueueLocked(const std::string& device, const std::string& dataJson, int maxQueued,
                                            long long expiredBeforeMs, long long* seq) {
    return transaction([&](SqlConnection& db) {
        // A device without an account row has not opted out, so it goes on to the registration
        // check.
        auto account = db.exec("SELECT push_opt_out FROM accounts WHERE device = $1", {text(device)});
        if (!account.rows.empty() && number(account.rows.front(), 0) != 0) return PushEnqueueResult::OPTED_OUT;
        // Taking the next seq is the row update itself, so concurrent senders (any process) queue behind
        // its lock and the numbers follow the order the sends commit in.
        auto next = db.exec("UPDATE push_devices SET last_seq = last_seq + 1 WHERE device = $1 RETURNING last_seq",
                            {text(device)});
        if (next.rows.empty()) return PushEnqueueResult::NOT_REGISTERED;
        // Must follow the UPDATE: once its row lock is held, earlier senders have committed and
        // their messages are counted, so two senders cannot both take the last place. Expired
        // messages do not count. With maxQueued 100, 99 waiting lets this one in and 100 does not.
        auto waiting = db.exec("SELECT COUNT(*) FROM push_messages WHERE device = $1 AND created_at >= $2",
                               {text(device), integer(expiredBeforeMs)});
        if (number(waiting.rows.front(), 0) >= maxQueued) throw QueueFull{};
        const long long assigned = number(next.rows.front(), 0);
        db.exec("INSERT INTO push_messages (device, seq, data, created_at) VALUES ($1, $2, $3, $4)",
                {text(device), integer(assigned), text(dataJson), integer(nowMs())});
        // Written before the commit, so the caller may rely on it once QUEUED is returned; a
        // repeated run overwrites it.
        if (seq != nullptr) *seq = assigned;
        return PushEnqueueResult::QUEUED;
    });
}

// Reading removes nothing. `after` is exclusive: 4 returns messages from number 5 on, so a device
// that passes the last number it handled gets the rest in order, and again if the reply was lost.
std::vector<PushMessage> SqlStorage::fetchPush(const std::string& device, long long after, long long expiredBeforeMs,
                                               int limit) {
    return autocommit([&](SqlConnection& db) {
        auto result = db.exec(
            "SELECT device, seq, data, created_at FROM push_messages"
            " WHERE device = $1 AND seq > $2 AND created_at >= $3 ORDER BY seq LIMIT $4",
            {text(device), integer(after), integer(expiredBeforeMs), integer(limit)});
        std::vector<PushMessage> messages;
        for (const auto& row : result.rows)
            messages.push_back({value(row, 0), number(row, 1), value(row, 2), number(row, 3)});
        return messages;
    });
}

// `upTo` is inclusive: 6 deletes numbers up to 6, and the device's expired messages go with them
// whatever their number. last_seq stays as it is, so deleted numbers are not handed out again.
void SqlStorage::ackPush(const std::string& device, long long upTo, long long expiredBeforeMs) {
    autocommit([&](SqlConnection& db) {
        db.exec("DELETE FROM push_messages WHERE device = $1 AND (seq <= $2 OR created_at < $3)",
                {text(device), integer(upTo), integer(expiredBeforeMs)});
    });
}

std::vector<PushMessage> SqlStorage::listPush(const std::optional<std::string>& device, int limit) {
    return autocommit([&](SqlConnection& db) {
        // One statement serves both cases, since a NULL $1 switches the device filter off.
        // PostgreSQL needs a type for a parameter tested with IS NULL, and exec() supplies it even
        // for NULL values.
        auto result = db.exec(
            "SELECT device, seq, data, created_at FROM push_messages"
            " WHERE ($1 IS NULL OR device = $1) ORDER BY created_at DESC, seq DESC LIMIT $2",
            {SqlParam::ofText(device), integer(limit)});
        std::vector<PushMessage> messages;
        for (const auto& row : result.rows)
            messages.push_back({value(row, 0), number(row, 1), value(row, 2), number(row, 3)});
        return messages;
    });
}

std::vector<std::string> SqlStorage::listPushDevices() {
    return autocommit([&](SqlConnection& db) {
        auto result = db.exec("SELECT device FROM push_devices ORDER BY device");
        std::vector<std::string> devices;
        for (const auto& row : result.rows) devices.push_back(value(row, 0));
        return devices;
    });
}

// Gives a device the reward of one rule at most once, as a broadcast addressed to it. The grant
// and the broadcast share a transaction, so a failure between them cannot leave the device marked
// as rewarded without a gift to collect.
bool SqlStorage::grantRewardedUpdate(const std::string& device, long long rule, const std::string& message,
                                     long long coins) {
    return transaction([&](SqlConnection& db) {
        auto granted = db.exec(
            "INSERT INTO rewarded_update_grants (device, rule, granted_at) VALUES ($1, $2, $3)"
            " ON CONFLICT (device, rule) DO NOTHING",
            {text(device), integer(rule), integer(nowMs())});
        // The rule was granted to this device before, so no second broadcast is made.
        if (granted.affected != 1) return false;
        db.exec("INSERT INTO broadcasts (device, message, coins, powerups, created_at) VALUES ($1, $2, $3, 0, $4)",
                {text(device), text(message), integer(coins), integer(nowMs())});
        return true;
    });
}

}  // namespace server
