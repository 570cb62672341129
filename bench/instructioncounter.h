#pragma once

// User-space instructions retired by this process and the threads it starts
// after the counter opens: a measure of work that, unlike CPU time, does not
// move with the clock frequency or the machine's load.

#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace bench {

class InstructionCounter
{
public:
    // Open it before the threads to be counted start; the processes this one
    // starts (the simulator) are not counted.
    InstructionCounter()
    {
        perf_event_attr attr{};
        attr.size = sizeof attr;
        attr.type = PERF_TYPE_HARDWARE;
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        attr.inherit = 1;
        attr.inherit_thread = 1;
        fd = int(syscall(SYS_perf_event_open, &attr, 0, -1, -1, PERF_FLAG_FD_CLOEXEC));
    }
    ~InstructionCounter()
    {
        if (fd >= 0)
            close(fd);
    }
    InstructionCounter(const InstructionCounter &) = delete;
    InstructionCounter &operator=(const InstructionCounter &) = delete;

    bool isOpen() const { return fd >= 0; }

    // Instructions so far; -1 when the counter could not be opened or read.
    std::int64_t read() const
    {
        std::uint64_t value = 0;
        if (fd < 0 || ::read(fd, &value, sizeof value) != ssize_t(sizeof value))
            return -1;
        return std::int64_t(value);
    }

private:
    int fd = -1;
};

} // namespace bench
