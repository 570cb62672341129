#include "cli/commands.h"

#include "curve/csvrecorder.h"
#include "curve/plotvalue.h"
#include "params/fieldreadings.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QSerialPortInfo>
#include <QTimer>

#include <csignal>

namespace cli {

namespace {

QJsonArray wordsJson(const QList<quint16> &words)
{
    QJsonArray array;
    for (quint16 word : words)
        array.append(int(word));
    return array;
}

QString wordsText(const QList<quint16> &words)
{
    QStringList texts;
    for (quint16 word : words)
        texts << QString::number(word);
    return texts.join(QLatin1Char(' '));
}

} // namespace

Outcome portsCommand(const QStringList &arguments)
{
    CommandLine line(QStringLiteral("ports"), CliText::tr("Lists the serial ports with their descriptions."));
    line.addJsonOption();
    Outcome outcome;
    if (!line.parse(arguments, &outcome))
        return outcome;
    if (!line.parser.positionalArguments().isEmpty())
        return usageError(CliText::tr("ports takes no arguments"));
    QJsonArray ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        if (line.json())
            ports.append(QJsonObject{{QStringLiteral("name"), info.portName()},
                                     {QStringLiteral("description"), info.description()}});
        else
            out() << info.portName() << '\t' << info.description() << '\n';
    }
    if (line.json())
        printJson(QJsonDocument(ports));
    out() << Qt::flush;
    return {};
}

namespace {

QJsonObject rawAnswerJson(const QByteArray &request, const DeviceSession::RawAnswer &answer)
{
    QJsonObject object{{QStringLiteral("request"), hexText(request)},
                       {QStringLiteral("answer"), hexText(answer.frame)},
                       {QStringLiteral("matched"), answer.matched}};
    if (!answer.exception.isEmpty())
        object.insert(QStringLiteral("exception"), answer.exception);
    else if (answer.matched && answer.request.function == 0x03)
        object.insert(QStringLiteral("registers"), wordsJson(answer.registers));
    return object;
}

QString rawAnswerDecoding(const DeviceSession::RawAnswer &answer)
{
    if (!answer.matched)
        return CliText::tr("not decoded: the frame is no request this program builds");
    if (!answer.exception.isEmpty())
        return CliText::tr("exception: %1").arg(answer.exception);
    if (answer.request.function == 0x03)
        return CliText::tr("registers %1-%2: %3")
            .arg(answer.request.start)
            .arg(answer.request.start + answer.request.quantity - 1)
            .arg(wordsText(answer.registers));
    return CliText::tr("write of %n register(s) from %1 confirmed", nullptr, answer.request.quantity)
        .arg(answer.request.start);
}

} // namespace

Outcome sendCommand(const QStringList &arguments)
{
    CommandLine line(
        QStringLiteral("send"),
        CliText::tr("Sends one raw frame exactly as given (no CRC is added) and prints the answer."),
        CliText::tr("HEX the frame, e.g. \"01 03 00 00 00 02 C4 0B\""));
    line.addLinkOptions();
    line.addJsonOption();
    Outcome outcome;
    if (!line.parse(arguments, &outcome))
        return outcome;
    const QStringList positional = line.parser.positionalArguments();
    if (positional.isEmpty())
        return usageError(CliText::tr("send needs the frame as HEX"));
    QString error;
    const QByteArray frame = SerialPort::parseHex(positional.join(QLatin1Char(' ')), &error);
    if (!error.isEmpty() || frame.isEmpty())
        return usageError(error.isEmpty() ? CliText::tr("the frame is empty") : error);
    Link link;
    if (!openLink(line, &link, &outcome))
        return outcome;
    DeviceSession::RawAnswer answer;
    const bool answered = link.session.sendRaw(frame, &answer, &error);
    if (line.json())
        printJson(QJsonDocument(rawAnswerJson(frame, answer)));
    else if (answered)
        out() << hexText(answer.frame) << '\n' << rawAnswerDecoding(answer) << '\n' << Qt::flush;
    if (!answered)
        return deviceFailure(error);
    return answer.exception.isEmpty() ? Outcome() : deviceFailure(QString());
}

Outcome readCommand(const QStringList &arguments)
{
    CommandLine line(QStringLiteral("read"),
                     CliText::tr("Reads all parameters, shown as the parameter table shows them."));
    line.addLinkOptions();
    line.addJsonOption();
    Outcome outcome;
    if (!line.parse(arguments, &outcome))
        return outcome;
    if (!line.parser.positionalArguments().isEmpty())
        return usageError(CliText::tr("read takes no arguments besides its options"));
    Link link;
    if (!openLink(line, &link, &outcome))
        return outcome;
    QList<quint16> registers;
    QString error;
    if (!link.session.readBlock(link.product.registersTotal, &registers, &error))
        return deviceFailure(error);
    const QList<FieldReading> readings = fieldReadings(link.product, registers);
    // The JSON is for programs: the product file's own texts under every locale.
    // The table is for people: names, units and hints in the locale's language.
    if (line.json()) {
        QJsonArray fields;
        for (const FieldReading &reading : readings)
            fields.append(QJsonObject{{QStringLiteral("id"), reading.field.id},
                                      {QStringLiteral("name"), reading.field.name},
                                      {QStringLiteral("unit"), reading.field.unit},
                                      {QStringLiteral("words"), wordsJson(reading.words)},
                                      {QStringLiteral("value"), reading.shown}});
        printJson(QJsonDocument(fields));
        return {};
    }
    for (const FieldReading &reading : readings)
        out() << reading.field.id << '\t' << reading.field.shownName() << '\t' << reading.shown << '\t'
              << ProductConfig::unitAndHintText(reading.field) << '\n';
    out() << Qt::flush;
    return {};
}

namespace {

volatile std::sig_atomic_t interrupted = 0;

void onInterrupt(int)
{
    interrupted = 1;
}

// Lets the event loop run until the next poll is due.
void waitUntil(const QDeadlineTimer &due)
{
    QEventLoop loop;
    QTimer::singleShot(int(qMax<qint64>(0, due.remainingTime())), &loop, &QEventLoop::quit);
    loop.exec();
}

struct SampleLimits
{
    int intervalMs = 100;
    int count = 0;         // 0: no limit
    qint64 durationMs = 0; // 0: no limit
};

bool sampleLimits(const CommandLine &line, SampleLimits *limits, Outcome *outcome)
{
    int durationS = 0;
    if (!line.intOption(QStringLiteral("interval"), 10, 3600000, 100, &limits->intervalMs, outcome) ||
        !line.intOption(QStringLiteral("count"), 1, INT_MAX, 0, &limits->count, outcome) ||
        !line.intOption(QStringLiteral("duration"), 1, 31 * 24 * 3600, 0, &durationS, outcome))
        return false;
    if (limits->count && durationS) {
        *outcome = usageError(CliText::tr("--count and --duration exclude each other"));
        return false;
    }
    limits->durationMs = qint64(durationS) * 1000;
    return true;
}

} // namespace

Outcome sampleCommand(const QStringList &arguments)
{
    CommandLine line(
        QStringLiteral("sample"),
        CliText::tr("Polls the live value and prints time, value and unit per line, or records a CSV file. "
                    "Without --count or --duration it runs until interrupted (Ctrl+C)."));
    line.addLinkOptions();
    line.parser.addOptions({
        {QStringLiteral("interval"), CliText::tr("poll interval in ms (default 100)"), QStringLiteral("MS")},
        {QStringLiteral("count"), CliText::tr("stop after N samples"), QStringLiteral("N")},
        {QStringLiteral("duration"), CliText::tr("stop after S seconds"), QStringLiteral("S")},
        {QStringLiteral("csv"),
         CliText::tr("record into this new file instead (an existing one is never overwritten)"),
         QStringLiteral("FILE")},
    });
    Outcome outcome;
    SampleLimits limits;
    if (!line.parse(arguments, &outcome) || !sampleLimits(line, &limits, &outcome))
        return outcome;
    if (!line.parser.positionalArguments().isEmpty())
        return usageError(CliText::tr("sample takes no arguments besides its options"));
    Link link;
    if (!openLink(line, &link, &outcome))
        return outcome;
    const FieldSpec *field = plotFieldSpec(link.product);
    if (!field)
        return usageError(CliText::tr("the product names no plot field"));

    CsvRecorder csv;
    QString message;
    const QString csvPath = line.parser.value(QStringLiteral("csv"));
    if (!csvPath.isEmpty() && !csv.startFile(csvPath, field, QDateTime::currentDateTime(), &message))
        return deviceFailure(message);

    std::signal(SIGINT, onInterrupt);
    QDeadlineTimer end = limits.durationMs ? QDeadlineTimer(limits.durationMs) : QDeadlineTimer::Forever;
    int missed = 0;
    bool linkLost = false;
    for (int taken = 0; !interrupted && !end.hasExpired() && (!limits.count || taken < limits.count);
         ++taken) {
        const QDeadlineTimer due(limits.intervalMs);
        QList<quint16> values;
        QString error;
        if (link.session.readRegisters(field->address, field->words, &values, &error)) {
            const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
            const QString timeText = sampleTimeText(nowMs);
            const quint32 raw = plotRaw(*field, values);
            if (csv.isOpen()) {
                if (!csv.appendRow(timeText, raw, nowMs, &message))
                    return deviceFailure(message);
            } else {
                out() << timeText << '\t' << formatPlotValue(*field, raw) << '\t' << field->displayUnit
                      << '\n'
                      << Qt::flush;
            }
        } else {
            ++missed;
            err() << error << '\n' << Qt::flush;
            // Every later poll would fail the same way, without end.
            if (!link.session.serialPort().isOpen()) {
                linkLost = true;
                break;
            }
        }
        waitUntil(due);
    }
    if (csv.stop(&message))
        err() << message << '\n' << Qt::flush;
    if (csv.hasFailed())
        return deviceFailure(QString());
    if (linkLost)
        return deviceFailure(CliText::tr("sampling stopped: the link was lost"));
    return missed ? deviceFailure(CliText::tr("%n sample(s) missed", nullptr, missed)) : Outcome();
}

} // namespace cli
