// The least a runner can do for a suite: each test on a new thread with a 2 MiB stack, at
// most two alive (or as many as a number argument says), its result handed back through a
// queue, and one write per report line. No options, capture, timing or tally: the floor
// that our runner is measured against. With the argument "pieces" it writes each result
// line as the pretty format does, in three writes ("test NAME ... ", the status word, the
// line break), to show what those cost. With "name-first" it writes a line in two: the name
// piece before the test's thread is made and the rest when its result is in, as a console
// report of one test at a time must, so that a running test's name shows before it ends.
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "suite_case.hpp"
#include "suite_names.hpp"
#include "write_line.hpp"

namespace {

constexpr std::size_t STACK_SIZE = 2 * 1024 * 1024;
constexpr std::size_t DEFAULT_THREADS = 2;

struct Done {
    std::size_t slot;
    bool passed;
};

class ResultQueue {
public:
    void push(Done done) {
        {
            const std::lock_guard lock(mutex_);
            items_.push_back(done);
        }
        ready_.notify_one();
    }
    Done pop() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !items_.empty(); });
        const Done done = items_.front();
        items_.pop_front();
        return done;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Done> items_;
};

struct Task {
    std::size_t slot;
    ResultQueue* queue;
};

void* run_task(void* arg) {
    const Task task = *static_cast<Task*>(arg);
    bench::suite_case();
    task.queue->push({task.slot, true});
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    bool pieces = false;
    bool name_first = false;
    std::size_t threads_at_once = DEFAULT_THREADS;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "pieces")
            pieces = true;
        else if (arg == "name-first")
            name_first = true;
        else
            threads_at_once = std::max<std::size_t>(1, std::stoul(std::string(arg)));
    }
    const std::size_t count = bench::SUITE_NAME_COUNT;
    bench::write_line("\nrunning " + std::to_string(count) + " tests\n");

    ResultQueue queue;
    std::vector<pthread_t> threads(threads_at_once);
    std::vector<Task> tasks(threads_at_once);
    std::vector<std::size_t> test_of(threads_at_once);
    std::vector<bool> busy(threads_at_once);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, STACK_SIZE);

    std::size_t next = 0;
    std::size_t alive = 0;
    std::size_t passed = 0;
    std::string line;
    while (next < count || alive > 0) {
        for (std::size_t slot = 0; slot < threads_at_once && next < count; ++slot) {
            if (busy[slot])
                continue;
            tasks[slot] = {slot, &queue};
            test_of[slot] = next++;
            if (name_first) {
                line.assign("test ");
                line += bench::SUITE_NAMES[test_of[slot]].full;
                line += " ... ";
                bench::write_line(line);
            }
            if (pthread_create(&threads[slot], &attr, run_task, &tasks[slot]) != 0)
                return 101;
            busy[slot] = true;
            ++alive;
        }
        const Done done = queue.pop();
        pthread_join(threads[done.slot], nullptr);
        busy[done.slot] = false;
        --alive;
        passed += done.passed ? 1 : 0;
        if (name_first) {
            bench::write_line(done.passed ? "ok\n" : "FAILED\n");
            continue;
        }
        line.assign("test ");
        line += bench::SUITE_NAMES[test_of[done.slot]].full;
        if (pieces) {
            line += " ... ";
            bench::write_line(line);
            bench::write_line(done.passed ? "ok" : "FAILED");
            bench::write_line("\n");
        } else {
            line += done.passed ? " ... ok\n" : " ... FAILED\n";
            bench::write_line(line);
        }
    }
    pthread_attr_destroy(&attr);
    bench::write_line("\ntest result: ok. " + std::to_string(passed) + " passed; 0 failed\n\n");
    return passed == count ? 0 : 101;
}
