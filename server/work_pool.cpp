#include "server/work_pool.h"

#include <malloc.h>

#include "app/core/messages.h"

namespace zarvel::server {

WorkPool::WorkPool(std::size_t threads, std::size_t queueLength) : queueLength_(queueLength) {
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

WorkPool::~WorkPool() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    ready_.notify_all();
    for (std::thread& t : threads_) t.join();
}

bool WorkPool::submit(std::function<void()> job) {
    {
        const std::lock_guard lock(mutex_);
        if (stopping_ || queue_.size() >= queueLength_) return false;
        queue_.push_back(std::move(job));
    }
    ready_.notify_one();
    return true;
}

void WorkPool::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        std::function<void()> job = std::move(queue_.front());
        queue_.pop_front();
        ++busy_;
        lock.unlock();
        try {
            job();
        } catch (const std::exception& e) {
            messages::error(e.what());
        }
        job = nullptr;
        lock.lock();
        --busy_;
        if (busy_ == 0 && queue_.empty()) {
            // A search's memory is freed in pieces across the threads' arenas; without this
            // the process keeps its largest size for good.
            lock.unlock();
            malloc_trim(0);
            lock.lock();
        }
    }
}

}  // namespace zarvel::server
