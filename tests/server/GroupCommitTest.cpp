// Saves that arrive together are written together, and each caller hears only its own outcome, only
// after the batch holding it was written.

#include "server/storage/GroupCommit.h"
#include "server/storage/StorageBudget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using server::GroupCommit;
using server::StorageBudget;
using server::StorageBusy;

struct Job {
    explicit Job(int v) : value(v) {}
    int value = 0;
    bool written = false;
    std::exception_ptr failure;
    bool done = false;
    void (*then)(Job*) = nullptr;
    std::optional<StorageBudget::Clock::time_point> deadline;
};

// A writer that holds the first batch until released, so the next callers pile up behind it.
struct GatedWriter {
    std::promise<void> entered;
    std::shared_future<void> release;
    std::atomic<int> batches{0};
    std::mutex mutex;
    std::vector<std::size_t> sizes;

    explicit GatedWriter(std::shared_future<void> gate) : release(std::move(gate)) {}

    void operator()(const std::vector<Job*>& batch) {
        // True for the first batch only; setting the promise a second time would throw out of the
        // writer.
        if (batches++ == 0) {
            entered.set_value();
            release.wait();
        }
        {
            // Several submitting threads hand over this same writer, so the list is guarded in
            // case batches are run by different threads.
            std::lock_guard lock(mutex);
            sizes.push_back(batch.size());
        }
        for (Job* job : batch) {
            if (job->value < 0) {
                // Only this job gets a failure and the writer still returns normally, so the rest
                // of the batch counts as written.
                job->failure = std::make_exception_ptr(std::runtime_error("this one failed"));
                continue;
            }
            job->written = true;
        }
    }
};

void waitQueued(const GroupCommit<Job>& commit, std::size_t count) {
    // Polls for about a second at most. A failed ASSERT leaves only this helper, so the calling
    // test still opens its gate and joins its threads.
    for (int i = 0; i < 500 && commit.queued() < count; ++i) std::this_thread::sleep_for(2ms);
    ASSERT_EQ(commit.queued(), count);
}

TEST(GroupCommitTest, SavesWaitingBehindABatchGoTogetherAndFailAlone) {
    GroupCommit<Job> commit;
    std::promise<void> gate;
    GatedWriter writer(gate.get_future().share());
    // The writer holds a promise and a mutex and cannot be copied, so it is passed on by
    // reference.
    auto write = [&](const std::vector<Job*>& batch) { writer(batch); };

    Job first{1};
    std::thread leader([&] { commit.submit(first, write); });
    // The first job must already be in the writer before others are queued; otherwise they could
    // join its batch and the sizes would not be 1 and 4.
    writer.entered.get_future().wait();

    std::vector<Job> waiting = {Job(2), Job(-3), Job(4), Job(5)};
    std::vector<std::thread> followers;
    // Sized in advance, one slot per thread, so the threads need no lock and no element moves
    // under them.
    std::vector<std::exception_ptr> outcomes(waiting.size());
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        followers.emplace_back([&, i] {
            // An exception that left the thread's function would end the whole process.
            try {
                commit.submit(waiting[i], write);
            } catch (...) {
                outcomes[i] = std::current_exception();
            }
        });
    }
    waitQueued(commit, waiting.size());
    // Nobody hears back while their batch is still being written.
    for (const Job& job : waiting) EXPECT_FALSE(job.done);
    gate.set_value();
    leader.join();
    for (std::thread& t : followers) t.join();

    EXPECT_EQ(writer.sizes, (std::vector<std::size_t>{1, waiting.size()}));
    EXPECT_TRUE(first.written);
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        // Of 2, -3, 4 and 5 only -3 may throw and stay unwritten, although all four shared one
        // batch.
        bool failing = waiting[i].value < 0;
        EXPECT_EQ(outcomes[i] != nullptr, failing) << waiting[i].value;
        EXPECT_EQ(waiting[i].written, !failing) << waiting[i].value;
    }
}

TEST(GroupCommitTest, ABatchThatFailsAsAWholeFailsEveryoneInIt) {
    GroupCommit<Job> commit;
    Job a{1}, b{2};
    // The writer marks both written and then the commit fails: neither may be reported stored.
    auto write = [](const std::vector<Job*>& batch) {
        for (Job* job : batch) job->written = true;
        throw std::runtime_error("commit failed");
    };
    // The calls follow one another, so each job is in a batch of its own.
    EXPECT_THROW(commit.submit(a, write), std::runtime_error);
    EXPECT_THROW(commit.submit(b, write), std::runtime_error);
    EXPECT_EQ(commit.queued(), 0u);
}

TEST(GroupCommitTest, ASaveStillQueuedWhenItsBudgetEndsIsTakenBackUnwritten) {
    GroupCommit<Job> commit;
    std::promise<void> gate;
    GatedWriter writer(gate.get_future().share());
    auto write = [&](const std::vector<Job*>& batch) { writer(batch); };
    Job first{1};
    std::thread leader([&] { commit.submit(first, write); });
    writer.entered.get_future().wait();

    Job late{2};
    {
        // The budget covers the submit() on this thread. The gate stays shut throughout, so the 50
        // ms must run out while the job is still queued.
        StorageBudget::Scope budget(50ms);
        EXPECT_THROW(commit.submit(late, write), StorageBusy);
    }
    // Checked before the gate opens: the job has to be out of the queue by the time submit()
    // throws, since its caller may then destroy it.
    EXPECT_EQ(commit.queued(), 0u);
    gate.set_value();
    leader.join();
    EXPECT_FALSE(late.written);
    EXPECT_EQ(writer.batches, 1);
}

}  // namespace

// A job queued by a thread that does not wait: it hears back through `then`.
struct PostedJob {
    explicit PostedJob(int v) : value(v) {}
    int value = 0;
    bool written = false;
    std::exception_ptr failure;
    bool done = false;
    void (*then)(PostedJob*) = nullptr;
    std::optional<StorageBudget::Clock::time_point> deadline;
    // Raised on the draining thread and read by the test. A count rather than a flag, so that a
    // job told twice is noticed too.
    std::atomic<int> heard{0};
};

TEST(GroupCommitTest, PostedSavesHearBackOnlyOnceTheirBatchIsWritten) {
    GroupCommit<PostedJob> commit;
    std::promise<void> entered;
    std::promise<void> gate;
    std::shared_future<void> release = gate.get_future().share();
    std::vector<std::size_t> sizes;
    auto write = [&](const std::vector<PostedJob*>& batch) {
        // The size is added only after the gate opens, so an empty list means the first batch. The
        // test reads the list after join(), so it needs no lock.
        if (sizes.empty()) {
            entered.set_value();
            release.wait();
        }
        sizes.push_back(batch.size());
        for (PostedJob* job : batch) {
            if (job->value < 0)
                job->failure = std::make_exception_ptr(std::runtime_error("this one failed"));
            else
                job->written = true;
        }
    };
    std::thread writer([&] { commit.drain(write); });
    auto heard = [](PostedJob* job) { job->heard.fetch_add(1); };

    PostedJob first{1};
    first.then = heard;
    commit.post(first);
    entered.get_future().wait();

    PostedJob ok{2}, failing{-3}, expired{4}, alsoOk{5};
    for (PostedJob* job : {&ok, &failing, &expired, &alsoOk}) job->then = heard;
    // Its budget is over before the writer gets to it.
    expired.deadline = StorageBudget::Clock::now();
    for (PostedJob* job : {&ok, &failing, &expired, &alsoOk}) commit.post(*job);
    // Gives a callback that comes too early the time to show itself.
    std::this_thread::sleep_for(20ms);
    for (PostedJob* job : {&first, &ok, &failing, &expired, &alsoOk}) EXPECT_EQ(job->heard, 0) << job->value;

    gate.set_value();
    // Closing must not drop what is queued: the four waiting jobs are still settled before drain()
    // returns.
    commit.close();
    writer.join();

    // The second batch has three jobs, not four: the expired one is sorted out before the writer
    // sees it, and still hears back once, with StorageBusy.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{1, 3}));
    for (PostedJob* job : {&first, &ok, &failing, &expired, &alsoOk}) EXPECT_EQ(job->heard, 1) << job->value;
    EXPECT_TRUE(first.written && ok.written && alsoOk.written);
    EXPECT_FALSE(first.failure || ok.failure || alsoOk.failure);
    EXPECT_THROW(std::rethrow_exception(failing.failure), std::runtime_error);
    EXPECT_FALSE(expired.written);
    EXPECT_THROW(std::rethrow_exception(expired.failure), StorageBusy);
    EXPECT_EQ(commit.queued(), 0u);
}

// A writer that watches for the next job before sleeping takes one posted while it watches, one posted
// once it has gone to sleep, and still ends when closed.
TEST(GroupCommitTest, AWatchingWriterMissesNoJobBeforeOrAfterItSleeps) {
    // The watch lasts 200 ms. The second job is posted as soon as the first is heard, well inside
    // it; the third comes after a pause of 300 ms, when the watch is over.
    GroupCommit<PostedJob> commit(64, std::chrono::microseconds(200'000));
    std::atomic<int> batches{0};
    auto write = [&](const std::vector<PostedJob*>& batch) {
        ++batches;
        for (PostedJob* job : batch) job->written = true;
    };
    std::thread writer([&] { commit.drain(write); });
    auto heard = [](PostedJob* job) { job->heard.fetch_add(1); };
    auto hearsBack = [](PostedJob& job) {
        // Waits up to five seconds, so a lost job fails the test instead of hanging it.
        for (int i = 0; i < 500 && job.heard == 0; ++i) std::this_thread::sleep_for(10ms);
        return job.heard == 1 && job.written;
    };

    PostedJob first{1}, whileWatching{2}, whileAsleep{3};
    for (PostedJob* job : {&first, &whileWatching, &whileAsleep}) job->then = heard;
    commit.post(first);
    EXPECT_TRUE(hearsBack(first));
    commit.post(whileWatching);
    EXPECT_TRUE(hearsBack(whileWatching));
    std::this_thread::sleep_for(300ms);
    commit.post(whileAsleep);
    EXPECT_TRUE(hearsBack(whileAsleep));

    commit.close();
    writer.join();
    // Each job was heard before the next was posted, so no two could share a batch.
    EXPECT_EQ(batches, 3);
}
