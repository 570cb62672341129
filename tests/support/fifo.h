#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// A FIFO at a path, for checking that a reader refuses it instead of waiting
// for a writer. Should a reader open it after all, a helper thread plays the
// writer that opens and at once closes its end: the blocked open returns, the
// read sees the end, and the test fails on the outcome instead of hanging.
class Fifo
{
public:
    explicit Fifo(const QString &path) : name(QFile::encodeName(path))
    {
        made = ::mkfifo(name.constData(), 0600) == 0;
        if (made)
            writer = std::thread([this] { unblockReaders(); });
    }
    ~Fifo()
    {
        stop = true;
        if (writer.joinable())
            writer.join();
    }
    Fifo(const Fifo &) = delete;
    Fifo &operator=(const Fifo &) = delete;

    bool isMade() const { return made; }

private:
    // A non-blocking open for writing succeeds only while someone has the FIFO open for reading.
    void unblockReaders()
    {
        while (!stop) {
            const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    QByteArray name;
    bool made = false;
    std::atomic<bool> stop{false};
    std::thread writer;
};
