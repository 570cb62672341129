// The product loader over any document: it either refuses with a message and leaves the
// record alone, or gives a record that keeps every promise the rest of the program relies on.
#include "core/console/framebuilder.h"
#include "fuzzcheck.h"
#include "core/params/fieldcodec.h"
#include "core/params/paramvalidation.h"
#include "core/product/productconfig.h"

#include <cstddef>
#include <cstdint>

namespace {

void checkField(const FieldSpec &field, qint32 registersTotal)
{
    FUZZ_CHECK(!field.id.isEmpty() && !field.name.isEmpty());
    FUZZ_CHECK(field.words == 1 || field.words == 2);
    FUZZ_CHECK(int(field.address) + field.words <= registersTotal);
    FUZZ_CHECK(field.scale != 0.0);
    FUZZ_CHECK(field.decimals >= 0 && field.decimals <= 6);
    FUZZ_CHECK(!field.id.contains(QChar(0)) && !field.name.contains(QChar(0)));
    // What the table and the frame builder do with every loaded field.
    ProductConfig::unitAndHintText(field);
    frameRegisterItemText(field);
    fieldcodec::formatFieldValue(field, -1);
    fieldcodec::scaledTooltipFactor(field.scale);
    paramvalidation::validateAndEncode(field, QStringLiteral("1"), nullptr, nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ProductConfig config;
    QString error;
    if (!config.loadFromJson(QByteArray(reinterpret_cast<const char *>(data), int(size)), &error)) {
        FUZZ_CHECK(!error.isEmpty());
        FUZZ_CHECK(config.id.isEmpty() && config.fields.isEmpty() && config.registersTotal == 32);
        return 0;
    }
    FUZZ_CHECK(error.isEmpty());
    FUZZ_CHECK(!config.id.isEmpty());
    FUZZ_CHECK(config.registersTotal >= 1 && config.registersTotal <= ProductConfig::maxRegistersTotal);
    FUZZ_CHECK(config.defaultSlave >= 1 && config.defaultSlave <= 247);
    FUZZ_CHECK(ProductConfig::supportedBaudRates().contains(config.defaultBaud));
    FUZZ_CHECK(!config.fields.isEmpty() && config.fields.size() <= ProductConfig::maxFields);
    for (const FieldSpec &field : config.fields)
        checkField(field, config.registersTotal);
    for (const CommandSpec &command : config.commands)
        FUZZ_CHECK(!command.name.isEmpty() && command.address < config.registersTotal);
    FUZZ_CHECK(config.plotWindowSec >= 5);
    config.plotFieldIndex();
    return 0;
}
