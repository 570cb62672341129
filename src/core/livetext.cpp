/*
 * Registers LiveText with the meta-type system once, plus a conversion to QString.
 */
#include "core/livetext.h"

void LiveText::registerMetaType()
{
    static const bool registered = [] {
        qRegisterMetaType<LiveText>();
        return QMetaType::registerConverter<LiveText, QString>(&LiveText::text);
    }();
    Q_UNUSED(registered)
}
