#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

// Writes whole files durably (FileUtil::WriteFileAtomic: temporary file, sync, rename, folder sync) on
// one thread of its own, in the order they were handed in, so that a frame never waits for the disk.
// The thread touches nothing but the bytes and the file. A write of a path that is still waiting for
// its turn takes the place of the waiting one: either leaves the file whole, and the later one is what
// it would have ended as. Nothing here logs (the log is the main thread's); outcomes are collected for
// the owner to report.
class BackgroundWriter {
public:
    struct Outcome {
        std::string path;
        bool ok = false;
        std::string error;    // the failed step and the system's reason, when !ok
        std::string warning;  // written, but the folder was not synced
    };

    static BackgroundWriter& Instance();

    // Queues the write and returns at once.
    void Write(std::string path, std::string bytes);
    // Returns once every write handed in before the call is on disk (or has failed).
    void Flush();
    // Outcomes of finished writes that failed or warned, oldest first; taken once.
    std::vector<Outcome> TakeOutcomes();
    // Writes queued or under way.
    std::size_t Pending();

    ~BackgroundWriter();

private:
    BackgroundWriter() = default;
    struct Job {
        std::string path, bytes;
    };
    void Run();
    // A forked child has no writer thread (and may hold a copy of a lock taken in the parent): there
    // every write is made in the call.
    bool ForeignProcess() const;

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<Job> queue_;
    std::vector<Outcome> outcomes_;
    bool busy_ = false;  // a job taken off the queue and not finished
    bool stop_ = false;
    // Held by pointer: a forked child must neither join nor destroy a copy of the parent's thread.
    std::thread* thread_ = nullptr;
    int ownerPid_ = 0;
    std::vector<Outcome> foreignOutcomes_;
};

}  // namespace engine
