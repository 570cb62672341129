// Validation of a typed value over the built-in product's fields; the first byte picks the
// field. A text that validates gives a raw value within the field's limits that survives the
// trip through the registers, and whose shown text validates again to the same raw value.
#include "fuzzcheck.h"
#include "core/params/fieldcodec.h"
#include "core/params/paramvalidation.h"
#include "core/product/productconfig.h"
#include "resources/lmvresources.h"

#include <cstddef>
#include <cstdint>

namespace {

const QList<FieldSpec> &builtInFields()
{
    static const QList<FieldSpec> fields = [] {
        lmv::initResources();
        ProductConfig product;
        FUZZ_CHECK(product.loadFromFile(QStringLiteral(":/products/lmv.json"), nullptr));
        return product.fields;
    }();
    return fields;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QList<FieldSpec> &fields = builtInFields();
    const FieldSpec &field = fields.at(data[0] % fields.size());
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), int(size - 1));

    qint32 raw = 0;
    QString error;
    if (!paramvalidation::validateAndEncode(field, text, &raw, &error)) {
        FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    const qint64 number = fieldcodec::rawToNumber(field, raw);
    FUZZ_CHECK(field.min == -1 || number >= field.min);
    FUZZ_CHECK(field.max == -1 || number <= field.max);
    FUZZ_CHECK(fieldcodec::decodeFieldRaw(field, fieldcodec::encodeFieldRaw(field, raw)) == raw);

    qint32 again = 0;
    FUZZ_CHECK(
        paramvalidation::validateAndEncode(field, fieldcodec::formatFieldValue(field, raw), &again, &error));
    FUZZ_CHECK(again == raw);
    return 0;
}
