// The copy's waits with every wake-up lost, as the C library can lose one: each wait looks again
// of its own accord after a short while, so every round still ends.
#include "rotation_tool/turns.h"
#include "rotation_tool/worker_pool.h"
#include "tests/common/ends_within.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr int kEveryWakeUp = 1 << 30;

// Holds a turn or a task long enough that the others go to sleep rather than look again.
void workFor(std::chrono::milliseconds time) {
    const auto until = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < until) {
    }
}

}  // namespace

TEST(LostWakeUp, EveryWaitOfTheCopyStillEnds) {
    struct Row {
        const char* name;
        std::size_t tasks;
        int atATime;  // 0: no turns, only the wait for the tasks
        bool dropTurnWakeUps;
        bool dropPoolWakeUps;
    };
    const Row table[] = {
        {"a turn given back without waking its sleeper", 2, 1, true, false},
        {"three waiting for one turn, none woken", 4, 1, true, false},
        {"the end of a pass not reported to its waiter", 9, 0, false, true},
        {"both lost at once", 9, 2, true, true},
    };
    constexpr int kRounds = 5;
    rotation_tool::WorkerPool pool;
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        std::atomic<int> ran{0};
        // A round costs a few looks of 100 ms; the guard allows far more than ten times that.
        testing_support::endsWithin(row.name, std::chrono::seconds(60), [&] {
            for (int round = 0; round < kRounds; ++round) {
                rotation_tool::Turns turns(std::max(row.atATime, 1));
                if (row.dropTurnWakeUps) turns.dropNextWakeUpsForTesting(kEveryWakeUp);
                if (row.dropPoolWakeUps) pool.dropNextWakeUpsForTesting(kEveryWakeUp);
                pool.forEach(row.tasks, [&](std::size_t) {
                    if (row.atATime > 0)
                        turns.take([] { workFor(std::chrono::milliseconds(5)); });
                    else
                        workFor(std::chrono::milliseconds(5));
                    ++ran;
                });
            }
        });
        pool.dropNextWakeUpsForTesting(0);
        EXPECT_EQ(ran.load(), int(row.tasks) * kRounds);
    }
}
