/*
 * Hands file writes from the caller to a single thread through a queue guarded by mutex_. Write
 * queues a job and wakes Run, which writes it with the lock released and keeps the outcome only if
 * it failed or warned. Flush waits on idle_ until nothing is queued or under way.
 */
#include "engine/core/BackgroundWriter.h"

#include <unistd.h>

#include "engine/core/FileUtil.h"

namespace engine {

namespace {
BackgroundWriter::Outcome WriteNow(const std::string& path, const std::string& bytes) {
    BackgroundWriter::Outcome o;
    o.path = path;
    o.ok = FileUtil::WriteFileAtomic(path, bytes, &o.error, &o.warning);
    return o;
}
}  // namespace

BackgroundWriter& BackgroundWriter::Instance() {
    static BackgroundWriter writer;
    return writer;
}

// A fork copies thread_ and ownerPid_, but getpid() then differs. With no thread started yet this
// is false, so a child forked that early starts its own.
bool BackgroundWriter::ForeignProcess() const {
    return thread_ && ownerPid_ != ::getpid();
}

void BackgroundWriter::Write(std::string path, std::string bytes) {
    if (ForeignProcess()) {
        Outcome o = WriteNow(path, bytes);
        if (!o.ok || !o.warning.empty()) foreignOutcomes_.push_back(std::move(o));
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (!thread_) {
        ownerPid_ = ::getpid();
        thread_ = new std::thread([this] { Run(); });
    }
    for (Job& waiting : queue_)
        if (waiting.path == path) {
            // The job keeps its place: with A and B waiting, a new A is still written before B. A
            // job already under way has left the queue, so its path is queued again.
            waiting.bytes = std::move(bytes);
            return;
        }
    queue_.push_back({std::move(path), std::move(bytes)});
    wake_.notify_one();
}

void BackgroundWriter::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, and nothing is left to write
        Job job = std::move(queue_.front());
        queue_.pop_front();
        // Set under the same lock as the pop, so Flush and Pending never see a moment when the job
        // is in neither place.
        busy_ = true;
        lock.unlock();
        Outcome o = WriteNow(job.path, job.bytes);
        lock.lock();
        busy_ = false;
        if (!o.ok || !o.warning.empty()) outcomes_.push_back(std::move(o));
        if (queue_.empty()) idle_.notify_all();
    }
}

void BackgroundWriter::Flush() {
    if (!thread_ || ForeignProcess()) return;
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

std::vector<BackgroundWriter::Outcome> BackgroundWriter::TakeOutcomes() {
    if (ForeignProcess()) {
        std::vector<Outcome> out;
        out.swap(foreignOutcomes_);
        return out;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Outcome> out = std::move(outcomes_);
    outcomes_.clear();
    return out;
}

std::size_t BackgroundWriter::Pending() {
    if (!thread_ || ForeignProcess()) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size() + (busy_ ? 1 : 0);
}

BackgroundWriter::~BackgroundWriter() {
    if (!thread_ || ForeignProcess()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    // The thread writes out everything still queued before it ends: nothing handed in is lost at exit.
    thread_->join();
    delete thread_;
    thread_ = nullptr;
}

}  // namespace engine
