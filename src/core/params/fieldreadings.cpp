/*
 * Decodes each product field, in the product's order, from a block starting at register 0. A block
 * too short for a field gives fewer words, and the missing words read as 0.
 */
#include "core/params/fieldreadings.h"

#include "core/params/fieldcodec.h"

QList<FieldReading> fieldReadings(const ProductConfig &product, const QList<quint16> &registers)
{
    QList<FieldReading> readings;
    for (const FieldSpec &field : product.fields) {
        FieldReading reading;
        reading.field = field;
        reading.words = registers.mid(field.address, field.words);
        reading.raw = fieldcodec::decodeFieldRaw(field, reading.words);
        reading.shown = fieldcodec::formatFieldValue(field, reading.raw);
        readings << reading;
    }
    return readings;
}
