// Runs work on a thread of its own and waits for it at most a guard's time. A wait that nothing
// wakes leaves that thread asleep for ever: the test program is then ended, as nothing after it
// could run.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace testing_support {

inline void endsWithin(const char* what, std::chrono::seconds guard, const std::function<void()>& work) {
    struct Done {
        std::mutex mutex;
        std::condition_variable set;
        bool done = false;
    };
    auto done = std::make_shared<Done>();
    std::thread([work, done] {
        work();
        std::lock_guard lock(done->mutex);
        done->done = true;
        done->set.notify_one();
    }).detach();
    std::unique_lock lock(done->mutex);
    if (!done->set.wait_for(lock, guard, [&] { return done->done; })) {
        std::fprintf(stderr, "%s did not end within %lld s: a thread waits that nothing wakes\n", what,
                     static_cast<long long>(guard.count()));
        std::fflush(stderr);
        std::abort();
    }
}

}  // namespace testing_support
