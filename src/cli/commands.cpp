#include "cli/commands.h"

#include "cli/job.h"
#include "cli/mqttoptions.h"
#include "cli/samplepublishing.h"
#include "core/device/commandjob.h"
#include "core/device/devicecore.h"
#include "core/device/rawcapture.h"
#include "core/modbus/replywaiter.h"
#include "core/params/blockread.h"
#include "core/params/fieldreadings.h"
#include "core/sampling/csvrecorder.h"
#include "core/sampling/plotvalue.h"
#include "core/sampling/samplejson.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QHash>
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

namespace {

class PortsJob : public Job
{
public:
    PortsJob() : Job(QStringLiteral("ports"), CliText::tr("Lists the serial ports with their descriptions."))
    {
        line.addJsonOption();
    }

private:
    void run() override
    {
        if (!line.parser.positionalArguments().isEmpty()) {
            finish(usageError(CliText::tr("ports takes no arguments")));
            return;
        }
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
        finish({});
    }
};

} // namespace

std::unique_ptr<Job> portsJob()
{
    return std::make_unique<PortsJob>();
}

namespace {

// What came back for a raw frame.
struct RawAnswer
{
    QByteArray frame;        // the matched answer, or the first bytes seen when unmatched
    qint64 droppedBytes = 0; // unmatched: bytes received beyond the kept ones
    bool matched = false;    // the frame was a request the master tracks, and this answers it
    ModbusRequest request;
    QList<quint16> registers; // a matched read answer
    QString exception;        // a matched exception answer, as text
};

QJsonObject rawAnswerJson(const QByteArray &request, const RawAnswer &answer, const QString &error)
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

QString rawAnswerDecoding(const RawAnswer &answer)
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

void printRawAnswer(const RawAnswer &answer)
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

// Sends the bytes exactly as given, as the window sends typed bytes. When
// they are a request the master can build itself (read holding registers,
// write single or multiple registers with a correct CRC), the request takes
// its turn on the bus and the answer is matched to it and decoded; otherwise
// the first bytes received within the timeout are shown undecoded, and the
// rest only counted.
class SendJob : public DeviceJob
{
public:
    SendJob()
        : DeviceJob(QStringLiteral("send"),
                    CliText::tr("Sends one raw frame exactly as given (no CRC is added unless --crc) and "
                                "prints the answer: a request's answer decoded, other bytes as they came, "
                                "at most 256 of them."),
                    CliText::tr("HEX the frame, e.g. \"01 03 00 00 00 02 C4 0B\""))
    {
        line.parser.addOption({QStringLiteral("crc"), CliText::tr("append the frame's CRC before sending")});
        line.addJsonOption();
    }

private:
    void run() override
    {
        QByteArray given;
        Outcome outcome;
        if (!parseFrame(line, &given, &outcome) || !prepareLink(&outcome)) {
            finish(outcome);
            return;
        }
        frame = frameToSend(given, line.parser.isSet(QStringLiteral("crc")));
        connectLink();
    }

    void opened() override
    {
        if (ModbusRtu::requestIn(frame).isSet())
            sendTracked();
        else
            sendUntracked();
    }

    // A refusal of the bus turn cannot come from a core of our own with
    // nothing else under way; should it, it is told all the same.
    void sendTracked()
    {
        CommandJob &commands = core().commands();
        connect(&commands, &CommandJob::typedRequestSent, this, [this](ModbusReply *reply) {
            waiter().watch(reply,
                           [this](const ModbusReply &done, const QString &error) { take(done, error); });
        });
        waiter().forget();
        if (!commands.sendTyped(frame))
            finish(deviceFailure(core().turn().refusal(BusTurn::Kind::Command)));
    }

    void take(const ModbusReply &reply, const QString &error)
    {
        answer.request = reply.request();
        answer.matched = reply.result() == ModbusReply::Result::Answered ||
                         reply.result() == ModbusReply::Result::Exception;
        if (answer.matched)
            answer.frame = reply.answerFrame();
        if (reply.result() == ModbusReply::Result::Exception)
            answer.exception = modbusanswer::exceptionText(reply.exceptionCode());
        else if (reply.isAnswered())
            answer.registers = reply.values();
        report(answer.matched ? QString() : error);
    }

    void sendUntracked()
    {
        auto *capture = new RawCapture(core().serialPort(), this);
        connect(capture, &RawCapture::finished, this, [this, capture] {
            answer.frame = capture->answer();
            answer.droppedBytes = capture->droppedBytes();
            report(capture->error());
        });
        capture->start([this] { return core().commands().sendTyped(frame); }, timeoutMs);
    }

    void report(const QString &error)
    {
        if (line.json())
            printJson(QJsonDocument(rawAnswerJson(frame, answer, error)));
        else if (error.isEmpty())
            printRawAnswer(answer);
        if (!error.isEmpty())
            finish(deviceFailure(error));
        else
            finish(answer.exception.isEmpty() ? Outcome() : deviceFailure(QString()));
    }

    QByteArray frame;
    RawAnswer answer;
};

} // namespace

std::unique_ptr<Job> sendJob()
{
    return std::make_unique<SendJob>();
}

namespace {

// Registers 0 … total − 1 in chunks of at most 125 registers, each chunk
// asked for once the previous one has arrived; the chunks hold one turn on the
// bus, as the window's read of all parameters does.
class ReadJob : public DeviceJob
{
public:
    ReadJob()
        : DeviceJob(QStringLiteral("read"),
                    CliText::tr("Reads all parameters, shown as the parameter table shows them. With "
                                "--json: an array of the fields, or an object with the error."))
    {
        line.addJsonOption();
    }

private:
    void run() override
    {
        Outcome outcome;
        if (!line.parser.positionalArguments().isEmpty())
            finish(usageError(CliText::tr("read takes no arguments besides its options")));
        else if (!prepareLink(&outcome))
            finish(outcome);
        else
            connectLink();
    }

    void opened() override
    {
        block.start(product.registersTotal);
        core().turn().request(BusTurn::Kind::ReadAll, readTurn, [this] { askPendingChunk(); });
    }

    void askPendingChunk()
    {
        const BlockRead::Chunk chunk = block.pendingChunk();
        waiter().ask([this, chunk] { return core().paramMaster().sendRead(chunk.start, chunk.count); },
                     [this, chunk](const ModbusReply &reply, const QString &error) {
                         if (!error.isEmpty()) {
                             core().turn().release(readTurn);
                             finish(deviceFailure(error));
                         } else if (block.accept(chunk.start, reply.values()) == BlockRead::Step::Complete) {
                             core().turn().release(readTurn);
                             print(fieldReadings(product, block.registers()));
                         } else {
                             askPendingChunk();
                         }
                     });
    }

    // The JSON is for programs: the product file's own texts under every locale.
    // The table is for people: names, units and hints in the locale's language.
    void print(const QList<FieldReading> &readings)
    {
        if (line.json()) {
            QJsonArray fields;
            for (const FieldReading &reading : readings)
                fields.append(QJsonObject{{QStringLiteral("id"), reading.field.id},
                                          {QStringLiteral("name"), reading.field.name},
                                          {QStringLiteral("unit"), reading.field.unit},
                                          {QStringLiteral("words"), wordsJson(reading.words)},
                                          {QStringLiteral("value"), reading.shown}});
            printJson(QJsonDocument(fields));
        } else {
            for (const FieldReading &reading : readings)
                out() << reading.field.id << '\t' << reading.field.shownName() << '\t' << reading.shown
                      << '\t' << ProductConfig::unitAndHintText(reading.field) << '\n';
            out() << Qt::flush;
        }
        finish({});
    }

    BlockRead block;
    BusTurn::Ticket readTurn = 0;
};

} // namespace

std::unique_ptr<Job> readJob()
{
    return std::make_unique<ReadJob>();
}

namespace {

volatile std::sig_atomic_t interrupted = 0;

void onInterrupt(int)
{
    interrupted = 1;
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
    if (!line.intOption(QStringLiteral("interval"), 0, 3600000, 100, &limits->intervalMs, outcome) ||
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

// Samples the plot field on the core's sampler until the limits, an
// interrupt, a lost link or a failed CSV row end it. The first poll goes out
// at once, each next one an interval after the one before, or as it ends when
// it took longer or the interval is 0; --count counts polls, answered or missed. With --mqtt every
// sample also goes to a broker, and a lost link to the device is reopened
// instead of ending the run: a recording that must last rides through it.
// With several sensors (--slave 1-4) each interval polls each in turn; every
// sample carries its own sensor's address and number, the CSV file has one
// column per sensor, and a sensor that stops answering is told once, not at
// every poll, and does not hold up the others.
class SampleJob : public DeviceJob
{
public:
    // How often an interrupt and the end of --duration are looked for.
    static constexpr int endCheckMs = 100;
    static constexpr int defaultDrainS = 30;

    SampleJob()
        : DeviceJob(
              QStringLiteral("sample"),
              CliText::tr("Polls the live value and prints time, value and unit per line, one JSON object "
                          "per line (--json), records a CSV file, or publishes to an MQTT broker. "
                          "Without --count or --duration it runs until interrupted (Ctrl+C)."),
              {}, Slaves::Several)
    {
        line.parser.addOptions({
            {QStringLiteral("interval"),
             CliText::tr("poll interval in ms (default 100; 0 polls back to back)"), QStringLiteral("MS")},
            {QStringLiteral("count"), CliText::tr("stop after N samples"), QStringLiteral("N")},
            {QStringLiteral("duration"), CliText::tr("stop after S seconds"), QStringLiteral("S")},
            {QStringLiteral("csv"),
             CliText::tr("record into this new file instead (an existing one is never overwritten)"),
             QStringLiteral("FILE")},
            {QStringLiteral("mqtt"),
             CliText::tr("publish every sample at QoS 1 to TOPIC; standard output stays quiet unless --json"),
             QStringLiteral("mqtt[s]://[USER@]HOST[:PORT]/TOPIC")},
            {QStringLiteral("mqtt-ca"),
             CliText::tr(
                 "the CA certificate (PEM) that signed the mqtts:// broker's (default: the system's)"),
             QStringLiteral("FILE")},
            {QStringLiteral("mqtt-password-file"),
             CliText::tr("the broker password's file (else LMV_MQTT_PASSWORD)"), QStringLiteral("FILE")},
            {QStringLiteral("mqtt-drain"),
             CliText::tr("seconds to wait at the end for the broker's acknowledgements (default 30)"),
             QStringLiteral("S")},
        });
        line.addJsonOption();
        line.addConfigOption();
        connect(&endCheck, &QTimer::timeout, this, [this] {
            if (interrupted || endOfRun.hasExpired())
                end();
        });
    }

private:
    void run() override
    {
        Outcome outcome;
        if (!sampleLimits(line, &limits, &outcome))
            finish(outcome);
        else if (line.json() && line.parser.isSet(QStringLiteral("csv")))
            finish(usageError(CliText::tr("--json and --csv exclude each other")));
        else if (!line.parser.positionalArguments().isEmpty())
            finish(usageError(CliText::tr("sample takes no arguments besides its options")));
        else if (!preparePublishing(&outcome) || !prepareLink(&outcome))
            finish(outcome);
        else if (publishing && !publishing->start(&outcome))
            finish(outcome);
        else
            connectLink();
    }

    bool preparePublishing(Outcome *outcome)
    {
        const bool wanted = line.parser.isSet(QStringLiteral("mqtt"));
        for (const char *option : {"mqtt-ca", "mqtt-password-file", "mqtt-drain"}) {
            if (!wanted && line.parser.isSet(QLatin1String(option))) {
                *outcome = usageError(CliText::tr("--%1 needs --mqtt").arg(QLatin1String(option)));
                return false;
            }
        }
        MqttPublisher::Settings settings;
        if (!wanted)
            return true;
        if (!line.intOption(QStringLiteral("mqtt-drain"), 0, 3600, defaultDrainS, &drainS, outcome) ||
            !mqttSettings(line, &settings, outcome))
            return false;
        publishing = std::make_unique<SamplePublishing>(settings);
        connect(publishing.get(), &SamplePublishing::ended, this, [this](const Outcome &published) {
            publishingOutcome = published;
            publishingEnded = true;
            if (running)
                end();
            else
                finish(finalOutcome.failed() ? finalOutcome : publishingOutcome);
        });
        return true;
    }

    // A run that must last (a station's service) keeps the link.
    bool keepsLink() const { return publishing || line.parser.isSet(QStringLiteral("config")); }

    void opened() override
    {
        if (!running)
            return;
        field = plotFieldSpec(product);
        if (!field) {
            finish(usageError(CliText::tr("the product names no plot field")));
            return;
        }
        QString message;
        const QString csvPath = line.parser.value(QStringLiteral("csv"));
        csv.setSensorColumns(sensorColumns());
        if (!csvPath.isEmpty() && !csv.startFile(csvPath, field, QDateTime::currentDateTime(), &message)) {
            finish(deviceFailure(message));
            return;
        }
        std::signal(SIGINT, onInterrupt);
        std::signal(SIGTERM, onInterrupt);
        endOfRun =
            limits.durationMs ? QDeadlineTimer(limits.durationMs) : QDeadlineTimer(QDeadlineTimer::Forever);
        endCheck.start(endCheckMs);
        core().setReconnectEnabled(keepsLink());
        startSampler();
    }

    void startSampler()
    {
        Sampler &sampler = core().sampler();
        sampler.setSensors(sensors);
        // A silent sensor holds up the others for its two polls before it
        // counts as lost: unless told otherwise they wait as long as the window's.
        if (severalSensors() && !line.parser.isSet(QStringLiteral("timeout")))
            sampler.setPollTimeoutMs(Sampler::pollTimeoutMs);
        sampler.setInterval(limits.intervalMs);
        sampler.setFirstPollAtStart(true);
        sampler.setLateTicksKept(true);
        reader = sampler.buffer().newReader();
        connect(&sampler.buffer(), &SampleBuffer::samplesArrived, this, &SampleJob::takeNewSamples);
        connect(&sampler, &Sampler::pollMissed, this, &SampleJob::miss);
        connect(&sampler, &Sampler::sensorLost, this, [this](int slave) {
            err()
                << CliText::tr("slave %1 does not answer; it is asked once a second until it does").arg(slave)
                << '\n'
                << Qt::flush;
        });
        connect(&sampler, &Sampler::sensorBack, this, [this](int slave) {
            err() << CliText::tr("slave %1 answers again").arg(slave) << '\n' << Qt::flush;
        });
        // The sampler stops on its own only when the port has closed; the
        // reconnection starts it again once the port has reopened.
        connect(&sampler, &Sampler::stopped, this, [this] {
            if (!running)
                return;
            if (!keepsLink()) {
                end(linkLostText());
            } else if (!linkDown) {
                linkDown = true;
                err() << CliText::tr("the link to the device is lost; it is reopened as soon as it can be")
                      << '\n'
                      << Qt::flush;
            }
        });
        connect(&sampler, &Sampler::started, this, [this] {
            if (running && std::exchange(linkDown, false))
                err() << CliText::tr("the link to the device is back; sampling goes on") << '\n' << Qt::flush;
        });
        sampler.startSampling();
    }

    void takeNewSamples()
    {
        const SampleBuffer::Taken taken = core().sampler().buffer().takeNew(reader);
        for (const Sample &sample : taken.samples) {
            if (!running)
                return;
            take(sample);
            countPoll();
        }
    }

    // Each sensor's samples are numbered on their own, on through a reopened link.
    // The JSON text is made only for a broker or --json.
    void take(const Sample &sample)
    {
        const qint64 seq = ++seqOf[sample.slave];
        const QByteArray json =
            publishing || line.json() ? sampleJson(seq, sample, origin(sample)) : QByteArray();
        if (publishing)
            publishing->publish(json, sample.timeMs);
        if (line.json()) {
            printJsonText(json);
        } else if (csv.isOpen()) {
            QString csvError;
            if (!csv.appendSample(sample, &csvError))
                stop(deviceFailure(csvError));
        } else if (!publishing) {
            printSampleLine(sample);
        }
    }

    // Time, value and unit; with several sensors the sensor's address after the time.
    void printSampleLine(const Sample &sample) const
    {
        out() << sampleTimeText(sample.timeMs) << '\t';
        if (severalSensors())
            out() << sample.slave << '\t';
        out() << sample.text << '\t' << field->displayUnit << '\n' << Qt::flush;
    }

    // Every later poll would fail the same way, without end, once the link
    // is lost; a run that keeps the link waits for the reopen instead.
    void miss(const QString &reason, int slave)
    {
        if (!running)
            return;
        ++missed;
        ++missedOf[slave];
        if (severalSensors())
            err() << CliText::tr("slave %1: %2").arg(slave).arg(reason) << '\n' << Qt::flush;
        else
            err() << reason << '\n' << Qt::flush;
        if (!core().serialPort().isOpen() && !keepsLink())
            end(linkLostText());
        else
            countPoll();
    }

    void countPoll()
    {
        if (running && limits.count && ++polled >= limits.count)
            end();
    }

    SampleOrigin origin(const Sample &sample) const { return {field->displayUnit, sample.slave, product.id}; }

    bool severalSensors() const { return sensors.size() > 1; }

    QList<SensorColumn> sensorColumns() const
    {
        QList<SensorColumn> columns;
        for (const int slave : sensors)
            columns.append({slave, QString()});
        return columns;
    }

    // With several sensors, the misses of each, and which did not answer at the end.
    QStringList missesBySensor() const
    {
        QStringList lines;
        if (!severalSensors())
            return lines;
        for (const int slave : sensors) {
            const bool lost = hasCore() && core().sampler().isSensorLost(slave);
            if (lost)
                lines << CliText::tr("slave %1: %n sample(s) missed, not answering at the end", nullptr,
                                     missedOf.value(slave))
                             .arg(slave);
            else if (missedOf.value(slave))
                lines << CliText::tr("slave %1: %n sample(s) missed", nullptr, missedOf.value(slave))
                             .arg(slave);
        }
        return lines;
    }

    static QString linkLostText() { return CliText::tr("sampling stopped: the link was lost"); }

    void end(const QString &linkLost = QString())
    {
        QString message;
        if (csv.stop(&message))
            err() << message << '\n' << Qt::flush;
        if (csv.hasFailed())
            stop(deviceFailure(QString()));
        else if (!linkLost.isEmpty())
            stop(deviceFailure(linkLost));
        else if (missed && keepsLink())
            stop(Outcome{Ok, CliText::tr("%n sample(s) missed", nullptr, missed), missesBySensor()});
        else if (missed)
            stop(Outcome{Failure, CliText::tr("%n sample(s) missed", nullptr, missed), missesBySensor()});
        else
            stop(Outcome());
    }

    // Sampling ends here; with a broker the run ends once it has drained.
    void stop(const Outcome &outcome)
    {
        if (!running)
            return;
        running = false;
        endCheck.stop();
        if (hasCore())
            core().sampler().stopSampling();
        finalOutcome = outcome;
        if (!publishing) {
            finish(outcome);
        } else if (publishingEnded) {
            finish(outcome.failed() ? outcome : publishingOutcome);
        } else {
            publishing->end(drainS);
        }
    }

    SampleLimits limits;
    const FieldSpec *field = nullptr;
    CsvRecorder csv;
    SampleBuffer::Reader reader;
    QDeadlineTimer endOfRun;
    QTimer endCheck;
    std::unique_ptr<SamplePublishing> publishing;
    int drainS = defaultDrainS;
    Outcome finalOutcome;
    Outcome publishingOutcome;
    bool publishingEnded = false;
    int polled = 0;
    int missed = 0;
    QHash<int, qint64> seqOf; // samples taken in this run, by sensor
    QHash<int, int> missedOf; // polls missed in this run, by sensor
    bool running = true;
    bool linkDown = false;
};

} // namespace

std::unique_ptr<Job> sampleJob()
{
    return std::make_unique<SampleJob>();
}

} // namespace cli
