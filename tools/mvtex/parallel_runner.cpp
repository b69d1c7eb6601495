/*
 * Runs `count` tasks in forked worker processes that take indices from a shared atomic counter and
 * stream their results back over one pipe each. The parent polls every open pipe and gathers each
 * worker's bytes into whole frames, which it hands to `deliver`. Each worker also has a slot in
 * shared memory holding the index it is running. When a pipe closes, the parent reports that index
 * through `lost` and forks a replacement while unclaimed indices remain. The memory is mapped
 * before any fork, so all processes see the same pages. With fewer than two workers, a failed
 * mapping or no successful fork, the tasks run here in index order.
 */
#include "tools/mvtex/parallel_runner.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Shared between processes, so it must not need a lock.
using Counter = std::atomic<uint32_t>;
// An atomic that is not lock-free may keep its lock outside the object, where forked processes
// would not share it.
static_assert(Counter::is_always_lock_free, "a lock-free counter can live in shared memory");
// Marks a slot with no task in hand. RunTasks falls back to one worker when `count` reaches this
// value, so it never equals a real index.
constexpr uint32_t kNoTask = UINT32_MAX;

// A message from a worker: the task index and the result's length, then the result.
struct FrameHeader {
    uint64_t index;
    uint64_t length;
};

// Loops because a pipe write may take fewer bytes than asked. It retries on EINTR and returns
// false on any other error, which can leave a frame partly written.
bool WriteFully(int fd, const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        ssize_t put = ::write(fd, bytes, size);
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

// The worker's loop: takes the next task index from the shared counter until
// none is left; the task it is working on is recorded for the parent.
[[noreturn]] void WorkerMain(int fd, Counter* next, Counter* current, size_t count,
                             const std::function<std::string(size_t)>& task)
{
    for (;;) {
        // fetch_add gives each index to exactly one process. After the work runs out the counter
        // keeps growing: with count 5 and three workers, the last fetches return 5, 6 and 7, and
        // each worker stops.
        uint32_t index = next->fetch_add(1);
        if (index >= count) break;
        // Stored before the task runs, so that if the task crashes the parent finds this index in
        // the slot and reports it as lost.
        current->store(index);
        std::string result = task(static_cast<size_t>(index));
        FrameHeader header{index, result.size()};
        // After a failed write the slot still holds this index, so the parent reports the task
        // through `lost`, since no whole frame for it arrived.
        if (!WriteFully(fd, &header, sizeof header) || !WriteFully(fd, result.data(), result.size())) break;
        // Cleared only after the whole frame is out; a worker that leaves the loop normally
        // therefore leaves no index behind.
        current->store(kNoTask);
    }
    ::close(fd);
    // _exit skips stdio flushing and the exit handlers and destructors inherited from the parent,
    // so any output the tasks buffered is flushed here by hand.
    std::fflush(nullptr);
    ::_exit(0);
}

// The parent's view of one slot. `fd` is -1 once the pipe has closed, and `pending` is needed
// because a read can stop in the middle of a frame.
struct Worker {
    pid_t pid = -1;
    int fd = -1;
    std::vector<uint8_t> pending;  // bytes received but not yet a whole frame
    Counter* current = nullptr;
};

// Hands every whole frame in `worker.pending` to `deliver`.
void DeliverFrames(Worker* worker, std::vector<bool>* done, const std::function<void(size_t, std::string)>& deliver)
{
    size_t used = 0;
    // Stops at a partial frame. Given 20 pending bytes, a 16-byte header and length 10, only 4
    // body bytes are present, so the loop breaks and the bytes wait for the next read.
    while (worker->pending.size() - used >= sizeof(FrameHeader)) {
        FrameHeader header;
        std::memcpy(&header, worker->pending.data() + used, sizeof header);
        if (worker->pending.size() - used - sizeof header < header.length) break;
        const char* text = reinterpret_cast<const char*>(worker->pending.data() + used + sizeof header);
        (*done)[header.index] = true;
        deliver(static_cast<size_t>(header.index), std::string(text, static_cast<size_t>(header.length)));
        used += sizeof header + static_cast<size_t>(header.length);
    }
    // Drops only the consumed prefix and keeps any partial frame at the front.
    worker->pending.erase(worker->pending.begin(), worker->pending.begin() + static_cast<std::ptrdiff_t>(used));
}

// Gives the signal name for a killed worker, otherwise the exit code, or -1 when the status shows
// neither.
std::string DescribeExit(int status)
{
    if (WIFSIGNALED(status)) return std::string("the worker died: ") + strsignal(WTERMSIG(status));
    return "the worker stopped with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

}  // namespace

void RunTasks(size_t count, unsigned workers, const std::function<std::string(size_t)>& task,
              const std::function<void(size_t, std::string)>& deliver,
              const std::function<void(size_t, const std::string&)>& lost)
{
    // With count 0, workers becomes 0 and the sequential loop below does nothing.
    if (workers > count) workers = static_cast<unsigned>(count);
    if (count >= kNoTask) workers = 1;  // task numbers must fit the shared counters
    if (workers <= 1) {
        for (size_t i = 0; i < count; ++i) deliver(i, task(i));
        return;
    }
    // The counter and each worker's current task live in memory shared with the workers.
    size_t sharedBytes = sizeof(Counter) * (1 + workers);
    // MAP_SHARED with MAP_ANONYMOUS keeps these pages shared rather than copied across fork.
    void* shared = ::mmap(nullptr, sharedBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        for (size_t i = 0; i < count; ++i) deliver(i, task(i));
        return;
    }
    auto* counters = static_cast<Counter*>(shared);
    // Placement-new in raw shared memory: slot 0 is the next index and starts at 0, and each
    // worker slot starts empty.
    for (unsigned i = 0; i <= workers; ++i) new (&counters[i]) Counter(i == 0 ? 0 : kNoTask);

    // One slot per worker; a worker that dies is replaced while tasks remain.
    std::vector<Worker> pool(workers);
    // The parent closes each write end right after forking, so later children never inherit it and
    // a pipe reaches end-of-file exactly when its own worker exits. The slot is reset first so
    // that a dead predecessor's index is not read again.
    auto spawn = [&](unsigned slot) {
        counters[1 + slot].store(kNoTask);
        int fds[2];
        if (::pipe(fds) != 0) return false;
        // Flushing before fork keeps buffered stdio output from being written by both processes.
        std::fflush(nullptr);
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            for (const Worker& other : pool) {
                if (other.fd >= 0) ::close(other.fd);
            }
            // WorkerMain never returns, so the child never runs the parent code below.
            WorkerMain(fds[1], &counters[0], &counters[1 + slot], count, task);
        }
        ::close(fds[1]);
        if (pid < 0) {
            ::close(fds[0]);
            return false;
        }
        // A fresh Worker drops any pending bytes left by the slot's previous process.
        pool[slot] = Worker();
        pool[slot].pid = pid;
        pool[slot].fd = fds[0];
        pool[slot].current = &counters[1 + slot];
        return true;
    };
    size_t open = 0;
    // `open` counts live pipes, and the loop below runs until it reaches zero.
    for (unsigned slot = 0; slot < workers; ++slot) open += spawn(slot) ? 1 : 0;
    if (open == 0) {
        // No process could be started: work here instead.
        ::munmap(shared, sharedBytes);
        for (size_t i = 0; i < count; ++i) deliver(i, task(i));
        return;
    }

    std::vector<bool> done(count, false);
    // A single 64 KiB read buffer, reused for every worker.
    std::vector<uint8_t> buffer(size_t{1} << 16);
    while (open > 0) {
        // Rebuilt on each pass because slots close and are refilled.
        std::vector<pollfd> waiting;
        std::vector<unsigned> owners;
        for (unsigned slot = 0; slot < workers; ++slot) {
            if (pool[slot].fd >= 0) {
                waiting.push_back(pollfd{pool[slot].fd, POLLIN, 0});
                owners.push_back(slot);
            }
        }
        // Waits without a timeout. EINTR retries, while any other error leaves the loop, so the
        // unfinished indices fall through to `lost` below.
        if (::poll(waiting.data(), waiting.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (size_t k = 0; k < waiting.size(); ++k) {
            // POLLHUP and POLLERR also set revents; the read then returns 0 or an error and the
            // slot is closed.
            if (waiting[k].revents == 0) continue;
            unsigned slot = owners[k];
            Worker& worker = pool[slot];
            ssize_t got = ::read(worker.fd, buffer.data(), buffer.size());
            if (got > 0) {
                worker.pending.insert(worker.pending.end(), buffer.data(), buffer.data() + got);
                DeliverFrames(&worker, &done, deliver);
                continue;
            }
            if (got < 0 && errno == EINTR) continue;
            ::close(worker.fd);
            worker.fd = -1;
            --open;
            int status = 0;
            // Reaps the child, which also supplies its exit status for the message.
            while (::waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {}
            uint32_t current = worker.current->load();
            // `current < count` filters out kNoTask, and `done` prevents a second report for a
            // task whose frame was already delivered.
            if (current < count && !done[current]) {
                done[current] = true;
                lost(static_cast<size_t>(current), DescribeExit(status));
            }
            // Replaces a worker only while unclaimed indices remain. If the fork fails, the slot
            // stays closed.
            if (counters[0].load() < count && spawn(slot)) ++open;
        }
    }
    // Catches indices that no process ever finished, such as those left when every replacement
    // failed or poll failed.
    for (size_t i = 0; i < count; ++i) {
        if (!done[i]) lost(i, "no worker could take this input");
    }
    ::munmap(shared, sharedBytes);
}
