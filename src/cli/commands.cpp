#include "cli/commands.h"

#include "core/sampling/csvrecorder.h"
#include "core/sampling/plotvalue.h"
#include "core/params/fieldreadings.h"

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
    return line.run(arguments, [&line]() -> Outcome {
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
    });
}

namespace {

QJsonObject rawAnswerJson(const QByteArray &request, const DeviceSession::RawAnswer &answer,
                          const QString &error)
{
    QJsonObject object{{QStringLiteral("request"), hexText(request)},
                       {QStringLiteral("answer"), hexText(answer.frame)},
                       {QStringLiteral("matched"), answer.matched}};
    if (answer.droppedBytes > 0)
        object.insert(QStringLiteral("dropped"), answer.droppedBytes);
    if (!error.isEmpty())
        object.insert(QStringLiteral("error"), error);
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

void printRawAnswer(const DeviceSession::RawAnswer &answer)
{
    out() << hexText(answer.frame) << '\n' << rawAnswerDecoding(answer) << '\n';
    if (answer.droppedBytes > 0)
        out() << CliText::tr("%1 more bytes received after these were dropped").arg(answer.droppedBytes)
              << '\n';
    out() << Qt::flush;
}

// The frame as it goes out: with its CRC appended when asked to. A frame
// that should end in its CRC but does not is sent all the same (a wrong CRC
// can be meant, to test the device), after a word on standard error.
QByteArray frameToSend(const QByteArray &given, bool appendCrc)
{
    if (appendCrc)
        return ModbusRtu::appendCrc(given);
    const QByteArray expected = ModbusRtu::appendCrc(given.left(given.size() - 2)).right(2);
    if (given.size() >= 4 && !ModbusRtu::crcHolds(given))
        err() << CliText::tr("The frame's CRC is wrong: it ends in %1, the CRC of the bytes before is %2. "
                             "A frame without its CRC is sent with --crc, which appends it: %3")
                     .arg(hexText(given.right(2)), hexText(expected), hexText(ModbusRtu::appendCrc(given)))
              << '\n'
              << Qt::flush;
    return given;
}

// The frame from the positional arguments; a usage error when there is none.
bool parseFrame(const CommandLine &line, QByteArray *frame, Outcome *outcome)
{
    const QStringList positional = line.parser.positionalArguments();
    if (positional.isEmpty()) {
        *outcome = usageError(CliText::tr("send needs the frame as HEX"));
        return false;
    }
    QString error;
    *frame = SerialPort::parseHex(positional.join(QLatin1Char(' ')), &error);
    if (!error.isEmpty() || frame->isEmpty()) {
        *outcome = usageError(error.isEmpty() ? CliText::tr("the frame is empty") : error);
        return false;
    }
    return true;
}

Outcome sendFrame(const CommandLine &line)
{
    QByteArray given;
    Outcome outcome;
    Link link;
    if (!parseFrame(line, &given, &outcome) || !prepareLink(line, &link, &outcome))
        return outcome;
    const QByteArray frame = frameToSend(given, line.parser.isSet(QStringLiteral("crc")));
    if (!connectLink(&link, &outcome))
        return outcome;
    DeviceSession::RawAnswer answer;
    QString error;
    const bool answered = link.session.sendRaw(frame, &answer, &error);
    if (line.json())
        printJson(QJsonDocument(rawAnswerJson(frame, answer, error)));
    else if (answered)
        printRawAnswer(answer);
    if (!answered)
        return deviceFailure(error);
    return answer.exception.isEmpty() ? Outcome() : deviceFailure(QString());
}

} // namespace

Outcome sendCommand(const QStringList &arguments)
{
    CommandLine line(QStringLiteral("send"),
                     CliText::tr("Sends one raw frame exactly as given (no CRC is added unless --crc) and "
                                 "prints the answer: a request's answer decoded, other bytes as they came, "
                                 "at most 256 of them."),
                     CliText::tr("HEX the frame, e.g. \"01 03 00 00 00 02 C4 0B\""));
    line.addLinkOptions();
    line.parser.addOption({QStringLiteral("crc"), CliText::tr("append the frame's CRC before sending")});
    line.addJsonOption();
    return line.run(arguments, [&line] { return sendFrame(line); });
}

namespace {

Outcome readAll(const CommandLine &line)
{
    if (!line.parser.positionalArguments().isEmpty())
        return usageError(CliText::tr("read takes no arguments besides its options"));
    Link link;
    Outcome outcome;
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

} // namespace

Outcome readCommand(const QStringList &arguments)
{
    CommandLine line(QStringLiteral("read"),
                     CliText::tr("Reads all parameters, shown as the parameter table shows them. With "
                                 "--json: an array of the fields, or an object with the error."));
    line.addLinkOptions();
    line.addJsonOption();
    return line.run(arguments, [&line] { return readAll(line); });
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

namespace {

// What a sampling run came to.
struct SampleRun
{
    int missed = 0;
    bool linkLost = false;
    QString csvError; // a row could not be recorded
};

// Polls until the limits, an interrupt, a lost link or a failed CSV row end it.
SampleRun pollSamples(Link &link, const FieldSpec &field, const SampleLimits &limits, CsvRecorder &csv)
{
    std::signal(SIGINT, onInterrupt);
    QDeadlineTimer end = limits.durationMs ? QDeadlineTimer(limits.durationMs) : QDeadlineTimer::Forever;
    SampleRun run;
    for (int taken = 0; !interrupted && !end.hasExpired() && (!limits.count || taken < limits.count);
         ++taken) {
        const QDeadlineTimer due(limits.intervalMs);
        QList<quint16> values;
        QString error;
        if (link.session.readRegisters(field.address, field.words, &values, &error)) {
            const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
            const QString timeText = sampleTimeText(nowMs);
            const quint32 raw = plotRaw(field, values);
            if (csv.isOpen()) {
                if (!csv.appendRow(timeText, raw, nowMs, &run.csvError))
                    return run;
            } else {
                out() << timeText << '\t' << formatPlotValue(field, raw) << '\t' << field.displayUnit << '\n'
                      << Qt::flush;
            }
        } else {
            ++run.missed;
            err() << error << '\n' << Qt::flush;
            // Every later poll would fail the same way, without end.
            if (!link.session.serialPort().isOpen()) {
                run.linkLost = true;
                return run;
            }
        }
        waitUntil(due);
    }
    return run;
}

Outcome sampleLive(const CommandLine &line)
{
    Outcome outcome;
    SampleLimits limits;
    if (!sampleLimits(line, &limits, &outcome))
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
    const SampleRun run = pollSamples(link, *field, limits, csv);
    if (!run.csvError.isEmpty())
        return deviceFailure(run.csvError);
    if (csv.stop(&message))
        err() << message << '\n' << Qt::flush;
    if (csv.hasFailed())
        return deviceFailure(QString());
    if (run.linkLost)
        return deviceFailure(CliText::tr("sampling stopped: the link was lost"));
    return run.missed ? deviceFailure(CliText::tr("%n sample(s) missed", nullptr, run.missed)) : Outcome();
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
    return line.run(arguments, [&line] { return sampleLive(line); });
}

} // namespace cli
