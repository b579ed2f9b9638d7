#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zarvel::server {

// Threads of their own for the work that takes long (a search), so that the threads that
// read and write the connections never wait behind it. What waits for a thread is bounded:
// beyond the queue's length a job is refused at once. Once the pool has nothing to do, the
// memory the jobs freed is given back to the system.
class WorkPool {
public:
    WorkPool(std::size_t threads, std::size_t queueLength);
    // Lets the running jobs end; the waiting ones are dropped.
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    // False when the queue is full.
    bool submit(std::function<void()> job);

private:
    void work();

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
    std::size_t queueLength_;
    std::size_t busy_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace zarvel::server
