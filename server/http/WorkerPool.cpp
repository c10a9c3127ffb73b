/*
 * Runs posted jobs on a fixed set of threads that share one queue under a mutex. Posting adds a
 * job and wakes one worker; shutdown sets the stopping flag, wakes them all and joins them once
 * the queue is drained.
 */
#include "WorkerPool.h"

#include <csignal>
#include <pthread.h>

namespace server {

WorkerPool::WorkerPool(std::size_t threads, std::size_t maxQueued) : m_maxQueued(maxQueued)
{
    m_threads.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) {
        m_threads.emplace_back([this] { work(); });
    }
}

WorkerPool::~WorkerPool()
{
    shutdown();
}

bool WorkerPool::tryPost(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        // Only waiting jobs count, as running ones have left the queue: 4 busy threads and a limit
        // of 10 make 14 accepted jobs at most.
        if (m_stopping || m_jobs.size() >= m_maxQueued) {
            return false;
        }
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
    return true;
}

void WorkerPool::shutdown()
{
    {
        std::lock_guard lock(m_mutex);
        // Lets the destructor follow an explicit shutdown without joining twice.
        if (m_stopping && m_threads.empty()) {
            return;
        }
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads) {
        // A job must not call shutdown, since its thread would then join itself.
        thread.join();
    }
    m_threads.clear();
}

void WorkerPool::work()
{
    // Stop signals belong to the thread that waits for them; delivered here they would end the
    // process in the middle of a request.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // Waking with an empty queue means stopping; while jobs remain, they are still run.
            if (m_jobs.empty()) {
                return;
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // Runs without the lock, so other workers and tryPost go on meanwhile. An exception
        // leaving the job would end the process.
        job();
    }
}

} // namespace server
