// Preloaded into a program under bench_startup (LD_PRELOAD): once the first
// paint event has been handled and the event loop turns again, it prints
//   first-paint <thread CPU ns> <process CPU ns> <VmHWM KiB>
// to standard output and ends the process at once, skipping the teardown.
#include "probesupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

void reportAndExit()
{
    std::printf("first-paint %lld %lld %lld\n", probe::clockNs(CLOCK_THREAD_CPUTIME_ID),
                probe::clockNs(CLOCK_PROCESS_CPUTIME_ID), probe::peakResidentKiB());
    std::fflush(stdout);
    _exit(0);
}

class FirstPaintProbe : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The window paints all its widgets within one event; the report
        // waits until that pass is over.
        if (event->type() == QEvent::Paint && !seen) {
            seen = true;
            QTimer::singleShot(0, &reportAndExit);
        }
        return false;
    }

private:
    bool seen = false;
};

void installProbe()
{
    QCoreApplication::instance()->installEventFilter(new FirstPaintProbe(QCoreApplication::instance()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
