#pragma once

#include "core/product/productconfig.h"

#include <QLatin1String>

// The fields the program treats specially are known by their id in the product file:
// the device's own slave address and baud rate (a write moves the link with them) and
// the firmware version.
namespace fieldroles {

inline bool isSlaveAddress(const FieldSpec &field)
{
    return field.id == QLatin1String("slave_addr");
}

inline bool isBaudRate(const FieldSpec &field)
{
    return field.id == QLatin1String("baud");
}

// -1 when the product has no version field.
inline int versionFieldIndex(const ProductConfig &product)
{
    return product.indexOfField(QStringLiteral("version"));
}

} // namespace fieldroles
