/*
 * Turns the plot field's register words into an unsigned raw value, scales it and formats it with
 * the field's decimals for the curve.
 */
#include "core/sampling/plotvalue.h"

const FieldSpec *plotFieldSpec(const ProductConfig &product)
{
    const int index = product.plotFieldIndex();
    return index < 0 ? nullptr : &product.fields.at(index);
}

quint32 plotRaw(const FieldSpec &field, const QList<quint16> &values)
{
    if (field.words == 2)
        return (quint32(values.value(0)) << 16) | values.value(1);
    return values.value(0);
}

double plotValue(const FieldSpec &field, quint32 raw)
{
    return raw * field.scale;
}

QString formatPlotValue(const FieldSpec &field, quint32 raw)
{
    return QString::number(plotValue(field, raw), 'f', field.decimals);
}
