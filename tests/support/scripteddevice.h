#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QScopedPointer>
#include <QSocketNotifier>
#include <QString>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

// A device that answers exactly the requests of its script, in order, and
// writes down every byte it receives. For behaviour the simulator does not
// have: a device that takes its new slave address only after the read-back.
class ScriptedDevice
{
public:
    ScriptedDevice()
    {
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
            return;
        termios raw{};
        tcgetattr(slave, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
        path = QString::fromLocal8Bit(ptsname(master));
        notifier.reset(new QSocketNotifier(master, QSocketNotifier::Read));
        QObject::connect(notifier.data(), &QSocketNotifier::activated, [this] { readRequests(); });
    }
    ~ScriptedDevice()
    {
        notifier.reset();
        if (master >= 0)
            close(master);
        if (slave >= 0)
            close(slave);
    }

    void expect(const QByteArray &request, const QByteArray &answer) { script.append({request, answer}); }

    QString path;
    QByteArray received;

private:
    void readRequests()
    {
        char chunk[256];
        const ssize_t got = read(master, chunk, sizeof chunk);
        if (got <= 0)
            return;
        received.append(chunk, int(got));
        pending.append(chunk, int(got));
        while (!script.isEmpty() && pending.startsWith(script.first().first)) {
            pending.remove(0, script.first().first.size());
            const QByteArray answer = script.takeFirst().second;
            if (write(master, answer.constData(), size_t(answer.size())) != answer.size())
                qWarning("scripted device: short write");
        }
    }

    int master = -1;
    int slave = -1;
    QScopedPointer<QSocketNotifier> notifier;
    QList<QPair<QByteArray, QByteArray>> script;
    QByteArray pending;
};
