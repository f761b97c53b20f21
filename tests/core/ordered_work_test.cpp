/*
 * Checks run_ordered, which runs the jobs of an OrderedWork on one or more workers and reports
 * their starts and ends in index order. Told records the reports as short strings, and
 * one_after_another builds the sequence they must equal: "+0", "-0", "+1", "-1" and so on. Sleeps
 * inside the jobs make them overlap or end out of order, so order, budget, early stop and
 * exceptions are tried under real concurrency.
 */
#include "core/ordered_work.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace skarvelin {
namespace {

// What the calling thread was told, as "+n" (started) and "-n" (finished).
struct Told {
    // No lock guards the vector, which relies on reports arriving on the calling thread alone.
    std::vector<std::string> events;
    void operator()(std::size_t i, bool finished) { events.push_back((finished ? "-" : "+") + std::to_string(i)); }
};

std::vector<std::string> one_after_another(std::size_t n) {
    std::vector<std::string> events;
    for (std::size_t i = 0; i < n; ++i) events.insert(events.end(), {"+" + std::to_string(i), "-" + std::to_string(i)});
    return events;
}

TEST(OrderedWork, ReportsInOrderWhateverOrderJobsEndIn) {
    for (unsigned workers : {1u, 2u, 4u}) {
        SCOPED_TRACE(workers);
        Told told;
        std::atomic<int> done{0};
        OrderedWork w;
        w.count = 6;
        w.workers = workers;
        // Earlier jobs take longer, so later ones end first.
        w.job = [&](std::size_t i) {
            // Job 0 sleeps 30 ms and job 5 only 5 ms. The cast keeps the subtraction in signed
            // arithmetic.
            std::this_thread::sleep_for(std::chrono::milliseconds(5 * (6 - static_cast<int>(i))));
            ++done;
        };
        w.report = [&](std::size_t i, bool finished) { told(i, finished); };
        EXPECT_EQ(run_ordered(w), 6u);
        EXPECT_EQ(done.load(), 6);
        EXPECT_EQ(told.events, one_after_another(6));
    }
}

TEST(OrderedWork, OneWorkerRunsOnTheCallingThread) {
    // A default id stands for no thread, so the test also fails if the job never runs.
    std::thread::id caller = std::this_thread::get_id(), ran;
    OrderedWork w;
    w.count = 1;
    w.job = [&](std::size_t) { ran = std::this_thread::get_id(); };
    run_ordered(w);
    EXPECT_EQ(ran, caller);
}

TEST(OrderedWork, CostlyJobsStayWithinTheBudgetAndOneAloneAlwaysFits) {
    std::mutex m;
    std::uint64_t in_use = 0, most = 0;
    const std::vector<std::uint64_t> costs = {60, 60, 0, 150, 40, 40, 0};
    OrderedWork w;
    w.count = costs.size();
    w.workers = 4;
    w.budget = 100;
    w.cost = [&](std::size_t i) { return costs[i]; };
    w.job = [&](std::size_t i) {
        {
            // The lock is released before the sleep so that jobs can overlap; held throughout, it
            // would run them one at a time and the peak would prove nothing.
            std::lock_guard lock(m);
            in_use += costs[i];
            most = std::max(most, in_use);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::lock_guard lock(m);
        in_use -= costs[i];
    };
    EXPECT_EQ(run_ordered(w), costs.size());
    // A 40 running beside the 150 would give a peak of 190, and a job refused for exceeding the
    // budget of 100 would leave the peak below 150.
    EXPECT_EQ(most, 150u);  // the one over the budget ran alone
}

TEST(OrderedWork, AStopStartsNoLaterJob) {
    for (unsigned workers : {1u, 3u}) {
        SCOPED_TRACE(workers);
        Told told;
        bool stop = false;
        OrderedWork w;
        w.count = 8;
        w.workers = workers;
        w.job = [](std::size_t) { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
        w.report = [&](std::size_t i, bool finished) {
            told(i, finished);
            // stop is a plain bool, so report and should_stop must be called on the same thread.
            if (i == 1 && finished) stop = true;
        };
        w.should_stop = [&] { return stop; };
        std::size_t started = run_ordered(w);
        // Only bounds can be checked: jobs 0 and 1 have started by the time the stop is set, and
        // with three workers others may be under way.
        EXPECT_GE(started, 2u);
        EXPECT_LT(started, 8u);
        // What started was told, in order, to its end.
        EXPECT_EQ(told.events, one_after_another(started));
    }
}

TEST(OrderedWork, FailuresEndTheRunAndReachTheCaller) {
    for (unsigned workers : {1u, 3u}) {
        SCOPED_TRACE(workers);
        std::atomic<int> ran{0};
        OrderedWork w;
        w.count = 20;
        w.workers = workers;
        w.job = [&](std::size_t) {
            ++ran;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        };
        w.report = [&](std::size_t i, bool finished) {
            if (i == 2 && finished) throw std::runtime_error("relatório");
        };
        EXPECT_THROW(run_ordered(w), std::runtime_error);
        EXPECT_LT(ran.load(), 20);

        // The copy keeps count and workers, so the same run is tried with a job that throws and no
        // report at all.
        OrderedWork failing = w;
        failing.report = nullptr;
        failing.job = [](std::size_t i) {
            if (i == 1) throw std::logic_error("trabalho");
        };
        // The exception must keep its type even when the job ran on another thread. logic_error
        // and runtime_error are unrelated, so neither can pass for the other.
        EXPECT_THROW(run_ordered(failing), std::logic_error);
    }
}

}  // namespace
}  // namespace skarvelin
