/*
 * Keeps one Row per product field, plus the registers of the last full read, and moves each row
 * between a user edit and a device value. edit marks a row edited; takeDeviceValues fills every
 * row, and confirmWrite and rejectWrite set one row to the device's text through holdDeviceWords,
 * which also patches deviceWords. noteConnectedDevice marks rows read from a previous device and
 * marks the register image stale, after which holdDeviceWords stops patching it until the next
 * takeDeviceValues.
 */
#include "core/params/paramstore.h"

#include "core/params/fieldcodec.h"
#include "core/params/paramvalidation.h"
#include "core/product/productconfig.h"

#include <utility>

ParamStore::ParamStore(const ProductConfig &config, QObject *parent) : QObject(parent), product(config)
{
    reset();
}

void ParamStore::reset()
{
    // Sized from the product's fields as they are now, because product is held by reference; each
    // row starts as "--" with no mark.
    rows = QVector<Row>(product.fields.size());
    rejectedWrites.clear();
    deviceWords.clear();
    registersStale = false;
    deviceTime = {};
    baudSwitchRow = -1;
}

const FieldSpec &ParamStore::field(int row) const
{
    return product.fields.at(row);
}

QString ParamStore::text(int row) const
{
    return rows.at(row).text;
}

bool ParamStore::isEdited(int row) const
{
    // The isRow guard matters because confirmBaudSwitch passes -1 when no row awaits a switch.
    return isRow(row) && rows.at(row).edited;
}

QList<int> ParamStore::editedRows() const
{
    QList<int> edited;
    for (int row = 0; row < rowCount(); ++row) {
        if (rows.at(row).edited)
            edited << row;
    }
    return edited;
}

const ParamStore::RejectedWrite *ParamStore::rejectedWrite(int row) const
{
    const auto found = rejectedWrites.constFind(row);
    return found == rejectedWrites.constEnd() ? nullptr : &found.value();
}

bool ParamStore::isFromOtherDevice(int row) const
{
    return isRow(row) && rows.at(row).otherDevice;
}

// The row now holds the user's value, whatever it held before.
bool ParamStore::edit(int row, const QString &text)
{
    if (!isRow(row) || !field(row).writable)
        return false;
    // Text, edited, not fromDevice, not otherDevice: typing a value also drops the other-device
    // mark.
    rows[row] = Row{text, true, false, false};
    // A new value replaces the tried value that the device did not keep.
    rejectedWrites.remove(row);
    emit rowChanged(row);
    emit edited(row);
    return true;
}

bool ParamStore::validateAndEncode(int row, qint32 *raw, QString *error) const
{
    return paramvalidation::validateAndEncode(field(row), text(row), raw, error);
}

void ParamStore::takeDeviceValues(const QList<quint16> &registers, const DeviceIdentity &readFrom)
{
    rejectedWrites.clear();
    registersStale = false;
    connected = readFrom;
    deviceWords = registers;
    deviceTime = QDateTime::currentDateTime();
    for (int row = 0; row < rowCount(); ++row) {
        const FieldSpec &spec = field(row);
        // mid starts at the field's address; a block too short for the field reads its missing
        // words as 0.
        const qint32 raw = fieldcodec::decodeFieldRaw(spec, registers.mid(spec.address));
        // Text, not edited, fromDevice, not otherDevice.
        rows[row] = Row{fieldcodec::formatFieldValue(spec, raw), false, true, false};
        emit rowChanged(row);
    }
}

// A result for a row that is not there (the product changed under the
// batch) has nothing left to show.
void ParamStore::confirmWrite(int row, const QList<quint16> &words, const QString &shown)
{
    if (!isRow(row))
        return;
    rejectedWrites.remove(row);
    holdDeviceWords(row, words, shown);
}

void ParamStore::confirmBaudSwitch(int baud)
{
    // The waiting row is cleared before any test, so a switch is confirmed at most once, even when
    // one of the early returns below is taken.
    const int row = std::exchange(baudSwitchRow, -1);
    if (!isEdited(row))
        return;
    const FieldSpec &spec = field(row);
    const QString shown = fieldcodec::formatFieldValue(spec, baud);
    // With a baud of 115200, a row edited meanwhile to 9600 fails this comparison and stays an
    // edit.
    if (text(row).trimmed() != shown)
        return;
    confirmWrite(row, fieldcodec::encodeFieldRaw(spec, baud), shown);
}

void ParamStore::rejectWrite(int row, const QList<quint16> &words, const QString &shown,
                             const QString &written)
{
    if (!isRow(row))
        return;
    rejectedWrites.insert(row, {written, shown});
    holdDeviceWords(row, words, shown);
}

// The device now connected holds these words at the row's field. The image of
// the last read of all parameters takes them only when it is of this device.
void ParamStore::holdDeviceWords(int row, const QList<quint16> &words, const QString &shown)
{
    const int start = field(row).address;
    // Stops when the image belongs to another device or when the image ends, for example when it
    // is empty before the first full read.
    for (int i = 0; i < words.size() && !registersStale && start + i < deviceWords.size(); ++i)
        deviceWords[start + i] = words.at(i);
    rows[row] = Row{shown, false, true, false};
    emit rowChanged(row);
}

void ParamStore::noteConnectedDevice(const DeviceIdentity &now)
{
    // The same port and slave address change nothing.
    if (now == connected)
        return;
    connected = now;
    QList<int> newlyStale;
    for (int row = 0; row < rowCount(); ++row) {
        // Edits and rows already marked are left out, so the signal fires only when at least one
        // row newly becomes another device's.
        if (rows.at(row).fromDevice && !rows.at(row).otherDevice)
            newlyStale << row;
    }
    if (newlyStale.isEmpty())
        return;
    // The stale mark is set only when there is a register image to mark.
    registersStale = !deviceWords.isEmpty();
    for (int row : newlyStale) {
        rows[row].otherDevice = true;
        emit rowChanged(row);
    }
    emit valuesFromOtherDevice(now);
}
