#pragma once

#include "core/product/productconfig.h"

#include <QList>
#include <QString>
#include <QtGlobal>

// One field of a read register block, decoded as the parameter table shows it.
struct FieldReading
{
    FieldSpec field;
    QList<quint16> words; // the field's registers as read
    qint32 raw = 0;
    QString shown;
};

// Every field of the product; registers starts at register 0.
QList<FieldReading> fieldReadings(const ProductConfig &product, const QList<quint16> &registers);
