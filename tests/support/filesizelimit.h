#pragma once

#include <csignal>
#include <sys/resource.h>

// Limits the size of the files this process writes, as `ulimit -f` does, with
// SIGXFSZ ignored so that a write past the limit fails (EFBIG) instead of
// ending the process: a full disk that a test can place exactly. The old limit
// and signal action come back with the object.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &previous);
        previousAction = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = previous;
        limited.rlim_cur = bytes;
        applied = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousAction);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool isApplied() const { return applied; }

private:
    rlimit previous{};
    void (*previousAction)(int) = SIG_DFL;
    bool applied = false;
};
