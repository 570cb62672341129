#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QtGlobal>

// One register field (one parameter of the device).
struct FieldSpec
{
    QString id;
    QString name;
    quint16 address = 0;
    quint8 words = 1;         // 1: 16-bit value; 2: 32-bit value, high word first
    bool writable = false;    // "access" is exactly "rw"
    bool isSigned = false;    // raw value is two's complement
    bool valueScaled = false; // the table shows and accepts raw × scale
    QString unit;
    QString hint;
    double scale = 1.0;
    QString displayUnit;
    int decimals = 0;
    qint64 min = -1; // raw units; -1 means no limit
    qint64 max = -1;
    // Optional English variants of the texts above; empty when the file has none.
    QString nameEn;
    QString unitEn;
    QString hintEn;

    // The texts in the interface language: the English variant while English
    // is shown and the file has one, else the text itself.
    QString shownName() const;
    QString shownUnit() const;
    QString shownHint() const;
};

// One named single-register command.
struct CommandSpec
{
    QString name;
    quint16 address = 0;
    quint16 value = 0;
    QString nameEn;

    QString shownName() const;
};

// The loaded product configuration. A load is all-or-nothing: a document that
// fails any rule leaves the record exactly as it was.
class ProductConfig
{
    Q_DECLARE_TR_FUNCTIONS(ProductConfig)
public:
    QString id;
    QString displayName;
    QString displayNameEn;
    QString appShortName;
    QString appShortNameEn;
    qint32 defaultBaud = 115200;
    qint32 defaultSlave = 1;
    qint32 registersTotal = 32;
    QList<FieldSpec> fields;
    QList<CommandSpec> commands;
    QString plotField;
    qint32 plotWindowSec = 30;

    // Limits that keep a hand-edited or foreign file from freezing the program or
    // from addressing registers the 16-bit protocol cannot reach.
    static constexpr qint64 maxDocumentBytes = 1 << 20;
    static constexpr int maxFields = 1000;
    static constexpr qint32 maxRegistersTotal = 65535;

    bool loadFromFile(const QString &path, QString *error);
    bool loadFromJson(const QByteArray &json, QString *error);

    int indexOfField(const QString &fieldId) const;
    int plotFieldIndex() const;
    QString shownDisplayName() const;
    // The program's name for this product: the short name, or the display name without one.
    QString shownAppName() const;

    // The rates a product may name as its default, slowest first; also the rates of the
    // connection box and of the baud-rate editor.
    static QList<int> supportedBaudRates();

    static QString unitAndHintText(const FieldSpec &field);
    // A name from a product file as the text of a menu entry or button: an '&' in it is
    // shown, not turned into a shortcut letter.
    static QString literalActionText(QString text);
};
