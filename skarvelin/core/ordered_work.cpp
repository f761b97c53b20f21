/*
 * Runs numbered jobs in a plain loop on the calling thread or on a pool of threads. In the pool,
 * workers claim the next index under one mutex once its cost fits, run the job unlocked and mark
 * it finished. The calling thread walks the indexes in order, waiting on the same condition
 * variable until each job has finished or can no longer start. A stop or a failed job ends
 * claiming, while jobs already claimed run out.
 */
#include "core/ordered_work.hpp"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace skarvelin {

namespace {

std::size_t run_inline(const OrderedWork& w) {
    for (std::size_t i = 0; i < w.count; ++i) {
        // A stop asked while a job is reported takes effect before the next starts.
        if (w.should_stop && w.should_stop()) return i;
        if (w.report) w.report(i, false);
        w.job(i);
        if (w.report) w.report(i, true);
    }
    return w.count;
}

// The state the workers and the reporting thread share.
struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t next = 0;  // the first job no worker has taken
    std::vector<char> started, finished;
    bool stop = false;
    std::uint64_t in_use = 0;
    int costly_in_flight = 0;
    std::exception_ptr failure;  // the first job that threw
};

class Pool {
public:
    Pool(const OrderedWork& work, Shared& shared) : w_(work), s_(shared) {}
    ~Pool() { join(); }
    void start(unsigned count) {
        for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { work(); });
    }
    void join() {
        {
            std::lock_guard lock(s_.mutex);
            // Leaving without finish(), as when a callback throws, sets stop so that workers claim
            // nothing more and the joins below can end.
            s_.stop = s_.stop || !joined_all_naturally_;
        }
        s_.changed.notify_all();
        for (auto& t : threads_)
            if (t.joinable()) t.join();
    }
    // After the last report the workers have nothing left: joining them must
    // not mark the run as stopped.
    void finish() {
        joined_all_naturally_ = true;
        join();
    }

private:
    void work() {
        while (true) {
            std::size_t index;
            std::uint64_t cost;
            {
                std::unique_lock lock(s_.mutex);
                if (s_.stop || s_.next >= w_.count) return;
                index = s_.next;
                cost = w_.cost ? w_.cost(index) : 0;
                // Waits while the job would exceed the budget, unless no costly job is running.
                // With a budget of 100 and 70 in use, a cost of 50 waits (120), and a cost of 150
                // starts once costly_in_flight is 0.
                s_.changed.wait(lock, [&] {
                    return s_.stop || s_.costly_in_flight == 0 || s_.in_use + cost <= w_.budget || s_.next != index;
                });
                // The wait releases the mutex, so another worker may have claimed this index; the
                // loop then reads a new index and its cost.
                if (s_.stop || s_.next != index) continue;
                ++s_.next;
                s_.in_use += cost;
                s_.costly_in_flight += cost ? 1 : 0;
                s_.started[index] = 1;
            }
            s_.changed.notify_all();
            std::exception_ptr failure;
            try {
                w_.job(index);
            } catch (...) {
                failure = std::current_exception();
            }
            {
                std::lock_guard lock(s_.mutex);
                s_.finished[index] = 1;
                s_.in_use -= cost;
                s_.costly_in_flight -= cost ? 1 : 0;
                if (failure && !s_.failure) {
                    s_.failure = failure;
                    s_.stop = true;
                }
            }
            s_.changed.notify_all();
        }
    }

    const OrderedWork& w_;
    Shared& s_;
    std::vector<std::thread> threads_;
    bool joined_all_naturally_ = false;
};

}  // namespace

std::size_t run_ordered(const OrderedWork& w) {
    if (w.count == 0) return 0;
    if (w.workers <= 1) return run_inline(w);
    if (w.should_stop && w.should_stop()) return 0;

    Shared s;
    s.started.assign(w.count, 0);
    s.finished.assign(w.count, 0);
    // Declared after s so that it is destroyed first: the threads are joined before the state they
    // use goes away.
    Pool pool(w, s);  // joined on every way out
    pool.start(w.workers);
    auto stop_now = [&] {
        std::lock_guard lock(s.mutex);
        s.stop = true;
        s.changed.notify_all();
    };

    for (std::size_t i = 0; i < w.count; ++i) {
        bool told_start = false;
        for (bool done = false; !done;) {
            std::unique_lock lock(s.mutex);
            // The timeout lets should_stop be asked during a long job. A start alone does not
            // satisfy the condition, so it is told at the next timeout or just before the finish.
            s.changed.wait_for(lock, std::chrono::milliseconds(50),
                               [&] { return s.finished[i] || (s.stop && !s.started[i]); });
            if (s.started[i] && !told_start) {
                told_start = true;
                // Callbacks run unlocked, so a slow one does not keep workers from claiming or
                // finishing jobs.
                lock.unlock();
                if (w.report) w.report(i, false);
                lock.lock();
            }
            if (s.finished[i] || (s.stop && !s.started[i])) done = true;
            if (!done && !s.stop && w.should_stop) {
                lock.unlock();
                bool stop = w.should_stop();
                lock.lock();
                if (stop) {
                    s.stop = true;
                    s.changed.notify_all();
                }
            }
        }
        {
            std::lock_guard lock(s.mutex);
            // Indexes are claimed in order, so if this job never started, no later one did.
            if (!s.started[i]) break;
        }
        if (w.report) w.report(i, true);
        // Between jobs, as one after another: a stop asked now starts no later job.
        if (i + 1 < w.count && w.should_stop && w.should_stop()) stop_now();
    }
    pool.finish();
    if (s.failure) std::rethrow_exception(s.failure);
    std::size_t started = 0;
    while (started < w.count && s.started[started]) ++started;
    return started;
}

}  // namespace skarvelin
