// Preloaded into lmv under bench_viewer (LD_PRELOAD): once a legend row of the
// recording viewer showing a sample count has been painted and the event loop
// turns again, it prints
//   count-shown <process CPU ns> <VmHWM KiB> <label text>
// to standard output and ends the process at once, skipping the teardown.
#include "probesupport.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

class CountShownProbe : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || watched->objectName() != QLatin1String("labRecordingSummary"))
            return false;
        const QString text = static_cast<QLabel *>(watched)->text();
        // The count in either language: "1,728,000 个采样 · 24:00:00" or "1,728,000 samples · 24:00:00".
        static const QRegularExpression count(QStringLiteral("\\d (个采样|samples) "));
        if (!count.match(text).hasMatch())
            return false;
        QTimer::singleShot(0, [text] {
            std::printf("count-shown %lld %lld %s\n", probe::clockNs(CLOCK_PROCESS_CPUTIME_ID),
                        probe::peakResidentKiB(), text.toUtf8().constData());
            std::fflush(stdout);
            _exit(0);
        });
        return false;
    }
};

void installProbe()
{
    QCoreApplication::instance()->installEventFilter(new CountShownProbe(QCoreApplication::instance()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
