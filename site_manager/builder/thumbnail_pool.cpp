/*
 * Runs shrinkImage on worker threads and returns the outcomes in source order. Under mutex_, a
 * worker claims the next index while fewer than inFlightLimit_ images are claimed but not yet
 * taken. It stores the outcome in outcomes_[index] and notifies. takeNext waits on
 * outcomes_[nextToTake_], moves the outcome out and advances, which lets a held-back worker start
 * another image. stop lets shrinks already running finish but starts no new one, and the
 * destructor joins every worker.
 */
#include "site_manager/builder/thumbnail_pool.h"

#include "imaging/format_registry.h"

#include <chrono>

ThumbnailPool::ThumbnailPool(QStringList sources, int W, int H, int threads)
    : sources_(std::move(sources)), width_(W), height_(H), outcomes_(size_t(sources_.size())) {
    // hardware_concurrency may report 0, so at least one thread is used.
    if (threads <= 0) threads = int(std::max(1u, std::thread::hardware_concurrency()));
    // There are never more workers than sources: 8 cores and 3 images give 3 workers.
    threads = std::max(1, std::min(threads, int(sources_.size())));
    inFlightLimit_ = threads;
    // A format lookup sorts the registry's lists when they are not yet sorted; sorted here, before
    // any worker starts, the lookups of the workers and of the GUI thread only read them.
    SortFormatLists();
    for (int i = 0; i < threads && !sources_.isEmpty(); ++i) workers_.emplace_back([this] { work(); });
}

ThumbnailPool::~ThumbnailPool() {
    stop();
    for (std::thread& worker : workers_) worker.join();
}

void ThumbnailPool::stop() {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    wakeAll();
}

void ThumbnailPool::dropNextWakeUpsForTesting(int count) {
    std::lock_guard lock(mutex_);
    wakeUpsToDrop_ = count;
}

void ThumbnailPool::wakeAll() {
    // A dropped notification is recovered only by the timed waits in work and takeNext.
    if (wakeUpsToDrop_ > 0)
        --wakeUpsToDrop_;
    else
        changed_.notify_all();
}

void ThumbnailPool::work() {
    using namespace std::chrono_literals;
    for (;;) {
        int index;
        {
            std::unique_lock lock(mutex_);
            // Looked at again every little while: the C library can lose a wake-up.
            while (!changed_.wait_for(lock, 100ms, [this] {
                // With a limit of 4 and indices 0 to 3 started but none taken, 4 < 0 + 4 is false
                // and the worker waits. Taking index 0 makes it true.
                return stopping_ || nextToStart_ >= int(sources_.size()) || nextToStart_ < nextToTake_ + inFlightLimit_;
            })) {
            }
            if (stopping_ || nextToStart_ >= int(sources_.size())) return;
            index = nextToStart_++;
        }
        ShrunkImage outcome = shrinkImage(sources_.at(index), width_, height_);
        std::lock_guard lock(mutex_);
        outcomes_[size_t(index)] = std::move(outcome);
        wakeAll();
    }
}

std::optional<ShrunkImage> ThumbnailPool::takeNext(const std::function<bool()>& keepWaiting) {
    using namespace std::chrono_literals;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            if (nextToTake_ >= int(sources_.size())) return std::nullopt;
            const size_t index = size_t(nextToTake_);
            // keepWaiting is called after the lock is released, so the callback never runs while
            // holding mutex_.
            if (changed_.wait_for(lock, 50ms, [&] { return outcomes_[index].has_value(); })) {
                std::optional<ShrunkImage> outcome = std::move(outcomes_[index]);
                // A moved-from optional still holds a value, so the slot is cleared explicitly.
                outcomes_[index].reset();
                ++nextToTake_;
                // This wakes a worker that the in-flight limit is holding back.
                wakeAll();
                return outcome;
            }
        }
        if (keepWaiting && !keepWaiting()) {
            stop();
            return std::nullopt;
        }
    }
}
