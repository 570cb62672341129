#include "cli/writecommand.h"

#include "core/channel/serialport.h"
#include "core/device/connectiontext.h"
#include "core/device/deviceconnection.h"
#include "core/device/devicecore.h"
#include "core/modbus/discardnote.h"
#include "core/modbus/modbusrtu.h"
#include "core/params/batchwritejob.h"
#include "core/params/fieldcodec.h"
#include "core/params/paramvalidation.h"
#include "core/product/fieldroles.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <algorithm>

namespace cli {

namespace {

struct Assignment
{
    QString id;
    QString text;
};

// What became of one field of the batch.
struct FieldResult
{
    QString id;
    QString value; // the device's value when confirmed, else the one asked for
    bool confirmed = false;
    bool awaitsBaudSwitch = false; // written, to be read back at the new rate
    QString error;
};

bool splitAssignments(const QStringList &positional, QList<Assignment> *assignments, Outcome *outcome)
{
    if (positional.isEmpty()) {
        *outcome = usageError(CliText::tr("write needs at least one ID=VALUE"));
        return false;
    }
    for (const QString &argument : positional) {
        const int equals = argument.indexOf(QLatin1Char('='));
        if (equals <= 0) {
            *outcome = usageError(CliText::tr("\"%1\" is not ID=VALUE").arg(argument));
            return false;
        }
        assignments->append({argument.left(equals).trimmed(), argument.mid(equals + 1)});
    }
    return true;
}

// A scaled field keeps as many decimals as its scale: a value with more
// would be stored rounded, and read back "equal" to the rounded value.
QString roundingProblem(const FieldSpec &field, const Assignment &assignment, qint32 raw)
{
    if (!field.valueScaled)
        return {};
    const QString stored = fieldcodec::formatFieldValue(field, raw);
    if (stored.toDouble() == assignment.text.trimmed().toDouble())
        return {};
    return CliText::tr("%1: %2 has more decimals than the parameter keeps; it would be stored as %3")
        .arg(assignment.id, assignment.text.trimmed(), stored);
}

// The table's check of a typed value, and its baud list: a rate outside it
// cannot be picked there.
QString assignmentProblem(const ProductConfig &product, const Assignment &assignment, qint32 *raw)
{
    const int index = product.indexOfField(assignment.id);
    if (index < 0)
        return CliText::tr("%1: no such parameter in the product").arg(assignment.id);
    const FieldSpec &field = product.fields.at(index);
    if (!field.writable)
        return CliText::tr("%1: the parameter is read-only").arg(assignment.id);
    QString error;
    if (!paramvalidation::validateAndEncode(field, assignment.text, raw, &error))
        return QStringLiteral("%1: %2").arg(assignment.id, error);
    if (fieldroles::isBaudRate(field) && !fieldcodec::standardBaudRates().contains(*raw))
        return CliText::tr("%1: %2 is not a rate the device supports").arg(assignment.id).arg(*raw);
    return roundingProblem(field, assignment, *raw);
}

// Every assignment is checked before anything is sent; the items come out in
// the table's write order: product order, slave address and baud rate last.
QStringList validateAssignments(const ProductConfig &product, const QList<Assignment> &assignments,
                                QList<BatchWriteJob::Item> *items, QStringList *texts)
{
    QStringList problems;
    QMap<int, QString> textByField;
    QMap<int, qint32> rawByField;
    for (const Assignment &assignment : assignments) {
        qint32 raw = 0;
        const QString problem = assignmentProblem(product, assignment, &raw);
        const int index = product.indexOfField(assignment.id);
        if (!problem.isEmpty()) {
            problems << problem;
        } else if (textByField.contains(index)) {
            problems << CliText::tr("%1: given more than once").arg(assignment.id);
        } else {
            textByField.insert(index, assignment.text.trimmed());
            rawByField.insert(index, raw);
        }
    }
    if (!problems.isEmpty())
        return problems;
    QList<FieldSpec> fields;
    for (int index : textByField.keys())
        fields << product.fields.at(index);
    const QList<int> indexes = textByField.keys();
    for (int position : BatchWriteJob::writeOrder(fields)) {
        items->append({fields.at(position), rawByField.value(indexes.at(position))});
        texts->append(textByField.value(indexes.at(position)));
    }
    return {};
}

// Writes the checked values through the device core's batch write, then
// lets the port follow a written baud rate. The port closing under the batch
// ends it where it was.
class WriteJob : public DeviceJob
{
public:
    WriteJob()
        : DeviceJob(
              QStringLiteral("write"),
              CliText::tr("Writes parameters as the parameter table does: each value checked first, then "
                          "written, confirmed and read back; slave address and baud rate last, the link "
                          "following them. A value with more decimals than the parameter keeps is "
                          "refused. Exit status 0 only when every value was read back equal."),
              CliText::tr("ID=VALUE a parameter id of the product file and its value as typed in the "
                          "table, e.g. delay=300"))
    {
        line.addJsonOption();
    }

private:
    void run() override
    {
        Outcome outcome;
        QList<Assignment> assignments;
        if (!splitAssignments(line.parser.positionalArguments(), &assignments, &outcome) ||
            !prepareLink(&outcome)) {
            finish(outcome);
            return;
        }
        QStringList texts;
        const QStringList problems = validateAssignments(product, assignments, &items, &texts);
        if (!problems.isEmpty()) {
            finish({Failure, CliText::tr("nothing was written"), problems});
            return;
        }
        for (int i = 0; i < items.size(); ++i)
            results.append({items.at(i).field.id, texts.at(i), false, false, {}});
        connectLink();
    }

    void opened() override
    {
        BatchWriteJob &batch = core().batchWrite();
        watchBatch(batch);
        // The batch's own lines go to standard error, as the window logs them.
        connect(&core(), &DeviceCore::batchWriteMayStart, this, [this, &batch] {
            report.setShown(true);
            batch.start(items, quint8(core().slaveAddress()));
        });
        connect(&batch, &BatchWriteJob::finished, this,
                [this](int, int, int newBaud) { batchEnded(newBaud); });
        connect(&core(), &DeviceCore::batchWriteAborted, this, [this] { batchEnded(0); });
        if (!core().requestBatchWrite())
            batchEnded(0);
    }

    // What the master throws away during a step names why it failed, e.g. an
    // answer from another slave address.
    void watchBatch(BatchWriteJob &batch)
    {
        connect(&core().paramMaster(), &ModbusRtu::frameDiscarded, this,
                [this](const QByteArray &bytes, const QString &reason, int length) {
                    discarded.note(bytes, reason, length);
                });
        connect(&batch, &BatchWriteJob::stepStarted, this, [this] { discarded.clear(); });
        connect(&batch, &BatchWriteJob::fieldConfirmed, this,
                [this](int index, const QList<quint16> &, const QString &shown) {
                    results[index].confirmed = true;
                    results[index].value = shown;
                });
        connect(&batch, &BatchWriteJob::fieldFailed, this, [this](int index, const QString &reason) {
            results[index].error =
                discarded.isEmpty() ? reason : CliText::tr("%1; %2").arg(reason, discarded.text());
        });
        connect(&batch, &BatchWriteJob::baudTakenWithoutReadBack, this,
                [this](int index) { results[index].awaitsBaudSwitch = true; });
    }

    // newBaud: the rate the device was given, for the port to follow.
    void batchEnded(int newBaud)
    {
        report.setShown(false);
        // A written address has moved the core to it.
        core().paramMaster().setSlaveAddress(quint8(core().slaveAddress()));
        for (FieldResult &result : results) {
            if (!result.confirmed && !result.awaitsBaudSwitch && result.error.isEmpty())
                result.error = CliText::tr("not confirmed: the link was lost or a send failed");
        }
        if (newBaud > 0)
            followBaud(newBaud);
        else
            end();
    }

    // The port follows the device to its new rate, or goes back to the old one
    // when the device does not answer there. A network server's serial side is
    // not ours to switch.
    void followBaud(int newBaud)
    {
        const int index = int(
            std::find_if(items.cbegin(), items.cend(),
                         [](const BatchWriteJob::Item &item) { return fieldroles::isBaudRate(item.field); }) -
            items.cbegin());
        FieldResult &result = results[index];
        if (core().serialPort().isNetworkLink()) {
            err() << connectiontext::networkBaudWarning(newBaud) << '\n' << Qt::flush;
            if (result.awaitsBaudSwitch)
                result.error = CliText::tr("written, but not read back over the network link");
            end();
            return;
        }
        DeviceConnection &connection = core().connection();
        connect(&connection, &DeviceConnection::baudSwitchFinished, this,
                [this, &result, newBaud, index](bool proven, const QString &error) {
                    result.confirmed = proven;
                    result.error = error;
                    if (proven) {
                        baud = newBaud;
                        result.value = fieldcodec::formatFieldValue(items.at(index).field, newBaud);
                    }
                    end();
                });
        connection.applyNewBaud(newBaud);
    }

    void end()
    {
        const int unconfirmed = int(std::count_if(
            results.cbegin(), results.cend(), [](const FieldResult &result) { return !result.confirmed; }));
        const Outcome outcome =
            unconfirmed ? deviceFailure(CliText::tr("%n parameter(s) not confirmed", nullptr, unconfirmed))
                        : Outcome();
        printResults(outcome);
        finish(outcome);
    }

    // The JSON carries the failure too, as every --json answer does.
    void printResults(const Outcome &outcome)
    {
        if (line.json()) {
            QJsonArray fields;
            for (const FieldResult &result : results) {
                QJsonObject object{{QStringLiteral("id"), result.id},
                                   {QStringLiteral("value"), result.value},
                                   {QStringLiteral("confirmed"), result.confirmed}};
                if (!result.confirmed)
                    object.insert(QStringLiteral("error"), result.error);
                fields.append(object);
            }
            QJsonObject answer{{QStringLiteral("fields"), fields},
                               {QStringLiteral("slave"), core().slaveAddress()},
                               {QStringLiteral("baud"), baud}};
            if (outcome.failed())
                answer.insert(QStringLiteral("error"), outcome.message);
            printJson(QJsonDocument(answer));
            return;
        }
        for (const FieldResult &result : results)
            out() << result.id << '\t' << result.value << '\t'
                  << (result.confirmed ? CliText::tr("confirmed")
                                       : CliText::tr("failed: %1").arg(result.error))
                  << '\n';
        out() << Qt::flush;
    }

    QList<BatchWriteJob::Item> items;
    QList<FieldResult> results;
    DiscardNote discarded;
};

} // namespace

std::unique_ptr<Job> writeJob()
{
    return std::make_unique<WriteJob>();
}

} // namespace cli
