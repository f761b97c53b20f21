#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace skarvelin {

// Jobs 0…count-1, taken in order by `workers` threads (one: the calling thread
// itself), each holding its cost against a shared budget while it runs (a job
// alone always fits). The calling thread reports every job's start and end
// in index order, exactly as running them one after another would.
struct OrderedWork {
    std::size_t count = 0;
    unsigned workers = 1;
    std::uint64_t budget = UINT64_MAX;
    std::function<std::uint64_t(std::size_t)> cost;          // optional: everything costs nothing
    std::function<void(std::size_t)> job;                    // runs on a worker
    std::function<void(std::size_t, bool finished)> report;  // optional; on the calling thread
    std::function<bool()> should_stop;                       // optional; asked on the calling thread
};

// Runs the work and returns how many jobs started (always the first ones).
// Once should_stop answers true no further job starts; jobs in flight finish.
// The threads are joined before it returns or throws: an exception from a
// report, a stop query or a job ends the run (jobs in flight finish, no more
// start) and is rethrown on the calling thread.
std::size_t run_ordered(const OrderedWork& work);

}  // namespace skarvelin
