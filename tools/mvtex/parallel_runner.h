// Runs independent tasks in worker processes. Each worker is a forked copy of
// this process with its own stand-in device: the Direct3D stand-in keeps
// process-wide state without locks, so threads could not share it, and a
// process per worker also keeps one crashing input from taking the others down.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

// Computes task(i) for every i below `count` in `workers` processes (in this
// process when `workers` is 1) and hands each result to `deliver(i, result)`
// in this process, in the order they finish. A task whose worker dies gets
// `lost(i, why)` instead. Tasks are handed out one at a time, so the result of
// a task never depends on the number of workers.
void RunTasks(size_t count, unsigned workers, const std::function<std::string(size_t)>& task,
              const std::function<void(size_t, std::string)>& deliver,
              const std::function<void(size_t, const std::string&)>& lost);
