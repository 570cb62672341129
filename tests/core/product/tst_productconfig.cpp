/*
 * Table-driven Qt tests for ProductConfig, which reads a product description (id, names, protocol
 * settings, register fields, commands and plot settings) from JSON text or from a file. The
 * helpers at the top build small JSON documents around one variable part and flatten a loaded
 * record into a map. load() first fills the record from the built-in resource, then loads each
 * row's document and either expects the exact error text with the record unchanged, or expects
 * success and the listed members. Other slots cover the file path: missing, oversized and
 * non-regular files, the size limit, field lookups, and the text that joins a unit and a hint.
 */
#include "core/product/productconfig.h"
#include "resources/lmvresources.h"
#include "support/fifo.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every member of the record, flattened, so that a row can name the ones it cares about
// and a failed load can be compared member for member.
QVariantMap snapshot(const ProductConfig &config)
{
    // The counts are stored as well as the members, so two snapshots differ whenever a load adds
    // or removes fields or commands, even when the shared indices match.
    QVariantMap map{{"id", config.id},
                    {"displayName", config.displayName},
                    {"displayNameEn", config.displayNameEn},
                    {"appShortName", config.appShortName},
                    {"appShortNameEn", config.appShortNameEn},
                    {"defaultBaud", config.defaultBaud},
                    {"defaultSlave", config.defaultSlave},
                    {"registersTotal", config.registersTotal},
                    {"fieldCount", config.fields.size()},
                    {"commandCount", config.commands.size()},
                    {"plotField", config.plotField},
                    {"plotWindowSec", config.plotWindowSec}};
    // Each member gets a key such as "fields[1].address", which is the key form that the expected
    // maps in load_data() use.
    for (int i = 0; i < config.fields.size(); ++i) {
        const FieldSpec &f = config.fields.at(i);
        const QString p = QStringLiteral("fields[%1].").arg(i);
        map.insert(p + "id", f.id);
        map.insert(p + "name", f.name);
        map.insert(p + "address", f.address);
        map.insert(p + "words", f.words);
        map.insert(p + "writable", f.writable);
        map.insert(p + "isSigned", f.isSigned);
        map.insert(p + "valueScaled", f.valueScaled);
        map.insert(p + "unit", f.unit);
        map.insert(p + "hint", f.hint);
        map.insert(p + "scale", f.scale);
        map.insert(p + "displayUnit", f.displayUnit);
        map.insert(p + "decimals", f.decimals);
        map.insert(p + "min", f.min);
        map.insert(p + "max", f.max);
        map.insert(p + "nameEn", f.nameEn);
        map.insert(p + "unitEn", f.unitEn);
        map.insert(p + "hintEn", f.hintEn);
    }
    for (int j = 0; j < config.commands.size(); ++j) {
        const CommandSpec &c = config.commands.at(j);
        const QString p = QStringLiteral("commands[%1].").arg(j);
        map.insert(p + "name", c.name);
        map.insert(p + "address", c.address);
        map.insert(p + "value", c.value);
        map.insert(p + "nameEn", c.nameEn);
    }
    return map;
}

// A product of 36 registers whose field "a" at register 0 is sound and whose second field
// has the given members, so that field messages show index 1.
QByteArray secondField(const char *members)
{
    // The first field sits at register 0 of 36, so an address in the second field is valid from 0
    // to 35, and its errors name it as fields[1].
    return QByteArray(R"({"id":"P","protocol":{"registersTotal":36},"fields":[)"
                      R"({"id":"a","name":"A","address":0},{)") +
           members + "}]}";
}

// A product with one field "a" at register 0 and the given further top-level members.
QByteArray product(const char *members)
{
    // The document has no protocol object, so registersTotal takes its default of 32, as the "no
    // protocol" row shows.
    return QByteArray(R"({"id":"P","fields":[{"id":"a","name":"A","address":0}])") + members + "}";
}

// A product of the given size whose fields each take one register from 0.
QByteArray manyFields(int registersTotal, int count)
{
    // The first arg() fills %1 with the separator and the second fills both %2 slots. For example,
    // i = 1 gives ,{"id":"f1","name":"F","address":1}. Field i therefore sits at register i, so
    // count must not exceed registersTotal if the document is to load.
    QByteArray fields;
    for (int i = 0; i < count; ++i)
        fields +=
            QStringLiteral(R"(%1{"id":"f%2","name":"F","address":%2})").arg(i ? "," : "").arg(i).toUtf8();
    return QStringLiteral(R"({"id":"P","protocol":{"registersTotal":%1},"fields":[)")
               .arg(registersTotal)
               .toUtf8() +
           fields + "]}";
}

// A product of 36 registers with one sound field, whose "commands" value is spliced in as given,
// so it may be any JSON value and not only an array.
QByteArray withCommands(const char *commands)
{
    return QByteArray(R"({"id":"P","protocol":{"registersTotal":36},"fields":[)"
                      R"({"id":"a","name":"A","address":0}],"commands":)") +
           commands + "}";
}

} // namespace

// Each slot builds its own ProductConfig. The only state shared between slots is the resource set
// that initTestCase() registers.
class TestProductConfig : public QObject
{
    Q_OBJECT
private slots:
    // The built-in product is read from ":/products/lmv.json", and that path only resolves once
    // the resources are registered, so this must run before load() and builtInProduct().
    void initTestCase() { lmv::initResources(); }

    // A row with an error must fail with exactly that message and leave the record as it
    // was; a row without one must load and show the listed members.
    void load_data()
    {
        // An empty error marks a row that must load. For such a row, expected lists the snapshot
        // keys to check, and any key it leaves out is not checked.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QVariantMap>("expected");
        const QVariantMap none;
        // Failing rows carry an empty expected map, because load() compares the whole snapshot
        // against its state before the load instead.
        auto failing = [&](const char *name, const QByteArray &json, const QString &error) {
            QTest::newRow(name) << json << error << none;
        };
        auto loading = [](const char *name, const QByteArray &json, const QVariantMap &expected) {
            QTest::newRow(name) << json << QString() << expected;
        };

        // The text after the colon is Qt's QJsonParseError message. The byte number is the
        // parser's offset: for {"id":"P",} it is 11, the closing brace.
        failing("syntax error", "{", QStringLiteral("JSON 语法错误（第 1 字节）：unterminated object"));
        failing("syntax error offset", R"({"id":"P",})",
                QStringLiteral("JSON 语法错误（第 11 字节）：object is missing after a comma"));
        failing("root array", "[1,2]", QStringLiteral("根节点必须是 JSON 对象"));
        failing("no id", R"({"fields":[{"id":"a","name":"A","address":0}]})", QStringLiteral("缺少 id 字段"));
        failing("empty id", R"({"id":"","fields":[{"id":"a","name":"A","address":0}]})",
                QStringLiteral("缺少 id 字段"));
        failing("numeric id", R"({"id":7,"fields":[{"id":"a","name":"A","address":0}]})",
                QStringLiteral("id 应为字符串，文件中是 7"));
        // Both id and fields are at fault here, and only the id error is reported, so id is
        // checked before fields.
        failing("id before fields", R"({"fields":[]})", QStringLiteral("缺少 id 字段"));
        failing("registersTotal 0", product(R"(,"protocol":{"registersTotal":0})"),
                QStringLiteral("protocol.registersTotal 必须大于 0"));
        failing("registersTotal negative", product(R"(,"protocol":{"registersTotal":-4})"),
                QStringLiteral("protocol.registersTotal 必须大于 0"));
        // 65536 is one past the largest 16-bit register count.
        failing("registersTotal beyond 16 bits", product(R"(,"protocol":{"registersTotal":65536})"),
                QStringLiteral("protocol.registersTotal 不能大于 65535"));
        // The oversized registersTotal is reported before the field at 70000 is checked.
        failing(
            "field beyond 16-bit addresses",
            R"({"id":"P","protocol":{"registersTotal":100000},"fields":[{"id":"a","name":"A","address":70000}]})",
            QStringLiteral("protocol.registersTotal 不能大于 65535"));
        // Address 65534 plus 2 words ends at 65536, past the 65535 registers, while the address on
        // its own is still in range.
        failing("two words past the last register",
                R"({"id":"P","protocol":{"registersTotal":65535},"fields":[)"
                R"({"id":"a","name":"A","address":65534,"words":2}]})",
                QStringLiteral("fields[0] (a) 结束地址超出 registersTotal"));
        // With 2000 registers every address is valid, so only the limit of 1000 fields is tested;
        // the row "1000 fields" is its passing side.
        failing("1001 fields", manyFields(2000, 1001),
                QStringLiteral("fields 不能多于 1000 个（有 1001 个）"));
        failing("no fields", R"({"id":"P"})", QStringLiteral("fields 不能为空"));
        failing("empty fields", R"({"id":"P","fields":[]})", QStringLiteral("fields 不能为空"));
        failing("fields not an array", R"({"id":"P","fields":{"id":"a"}})",
                QStringLiteral("fields 应为数组，文件中是 {…}"));
        failing("field without name", secondField(R"("id":"b","address":1)"),
                QStringLiteral("fields[1] 缺少 id 或 name"));
        failing("field without id", secondField(R"("name":"B","address":1)"),
                QStringLiteral("fields[1] 缺少 id 或 name"));
        failing("field not an object", R"({"id":"P","fields":[5]})",
                QStringLiteral("fields[0] 应为 JSON 对象，文件中是 5"));
        // A field without an address is reported as address=-1, so a missing address is treated as
        // -1 and then fails the range test.
        failing("address missing", secondField(R"("id":"b","name":"B")"),
                QStringLiteral("fields[1] (b) 的 address=-1 超出 0~35"));
        failing("address = registersTotal", secondField(R"("id":"b","name":"B","address":36)"),
                QStringLiteral("fields[1] (b) 的 address=36 超出 0~35"));
        failing("address negative", secondField(R"("id":"b","name":"B","address":-3)"),
                QStringLiteral("fields[1] (b) 的 address=-3 超出 0~35"));
        // The id contains %3. The expected text shows it verbatim, which requires the message to
        // be built so that later substitutions do not fill placeholders inside the inserted id.
        failing("id with placeholder filled once", secondField(R"("id":"x%3y","name":"B","address":40)"),
                QStringLiteral("fields[1] (x%3y) 的 address=40 超出 0~35"));
        failing("words 3", secondField(R"("id":"b","name":"B","address":1,"words":3)"),
                QStringLiteral("fields[1] (b) 的 words 只能是 1 或 2"));
        // At address 35, a words value of 0 fails the words rule before any end-address test, so
        // words is validated first.
        failing("words 0 before end test", secondField(R"("id":"b","name":"B","address":35,"words":0)"),
                QStringLiteral("fields[1] (b) 的 words 只能是 1 或 2"));
        // 35 + 2 = 37, which is past 36 registers. Compare the "field members" row, where 34 + 2 =
        // 36 is accepted.
        failing("two words at the last register",
                secondField(R"("id":"b","name":"B","address":35,"words":2)"),
                QStringLiteral("fields[1] (b) 结束地址超出 registersTotal"));
        // decimals 9 is also out of range, yet scale is the one reported, so scale is checked
        // before decimals.
        failing("scale 0", secondField(R"("id":"b","name":"B","address":1,"scale":0,"decimals":9)"),
                QStringLiteral("fields[1] (b) 的 scale 不能为 0"));
        failing("decimals 7", secondField(R"("id":"b","name":"B","address":1,"decimals":7)"),
                QStringLiteral("fields[1] (b) 的 decimals 应在 0~6"));
        failing("decimals -1", secondField(R"("id":"b","name":"B","address":1,"decimals":-1)"),
                QStringLiteral("fields[1] (b) 的 decimals 应在 0~6"));
        // fields[1] lacks a name, yet the error names fields[0], so fields are validated in order
        // and the first failure stops the load.
        failing("first bad field wins",
                R"({"id":"P","fields":[{"id":"a","name":"A","address":0,"decimals":8},{"id":"b"}]})",
                QStringLiteral("fields[0] (a) 的 decimals 应在 0~6"));
        // The range 0~31 comes from the default of 32 registers. The invalid command is never
        // reached, because fields are checked first.
        failing("fields before commands",
                R"({"id":"P","fields":[{"id":"a","name":"A"}],"commands":[{"address":1}]})",
                QStringLiteral("fields[0] (a) 的 address=-1 超出 0~31"));
        // Address 36 equals registersTotal and is refused. Commands get one message whether the
        // name or the address is at fault.
        failing("command address = registersTotal",
                withCommands(R"([{"name":"go","address":4},{"name":"stop","address":36}])"),
                QStringLiteral("commands[1] 名字或 address 不合法"));
        failing("command without name", withCommands(R"([{"name":"go","address":4},{"address":4}])"),
                QStringLiteral("commands[1] 名字或 address 不合法"));
        failing("command without address", withCommands(R"([{"name":"go"}])"),
                QStringLiteral("commands[0] 名字或 address 不合法"));

        // Strict types and ranges: every number meant as an integer is a JSON integer in its
        // range, every text a string, every switch a bool; the message names the key.
        const QString slaveRange = QStringLiteral("protocol.defaultSlave 应在 1~247，文件中是 %1");
        // Slave addresses outside 1 to 247 are refused, including 0 and 248. The message shows the
        // number as written.
        failing("broadcast slave", product(R"(,"protocol":{"defaultSlave":0})"), slaveRange.arg(0));
        failing("reserved slave", product(R"(,"protocol":{"defaultSlave":248})"), slaveRange.arg(248));
        failing("slave beyond a byte", product(R"(,"protocol":{"defaultSlave":300})"), slaveRange.arg(300));
        failing("negative slave", product(R"(,"protocol":{"defaultSlave":-1})"), slaveRange.arg(-1));
        failing("slave as a string", product(R"(,"protocol":{"defaultSlave":"7"})"),
                QStringLiteral(R"(protocol.defaultSlave 应为整数，文件中是 "7")"));
        failing("slave with a fraction", product(R"(,"protocol":{"defaultSlave":1.5})"),
                QStringLiteral("protocol.defaultSlave 应为整数，文件中是 1.5"));
        const QString baudRefused = QStringLiteral(
            "protocol.defaultBaud 应为支持的波特率之一（1200/2400/4800/9600/14400/19200/38400/57600/76800/"
            "115200），文件中是 %1");
        failing("unsupported baud", product(R"(,"protocol":{"defaultBaud":12345})"), baudRefused.arg(12345));
        // The value is 2^32 + 9600 = 4294976896. The refusal, with the full number in the message,
        // shows the baud is not narrowed to 32 bits, which would turn it into the supported 9600.
        failing("supported baud plus 2^32", product(R"(,"protocol":{"defaultBaud":4294976896})"),
                baudRefused.arg(4294976896LL));
        failing("baud as a string", product(R"(,"protocol":{"defaultBaud":"9600"})"),
                QStringLiteral(R"(protocol.defaultBaud 应为整数，文件中是 "9600")"));
        // 1e308 has no fractional part, so it fails the upper bound instead of the integer test.
        failing("registersTotal 1e308", product(R"(,"protocol":{"registersTotal":1e308})"),
                QStringLiteral("protocol.registersTotal 不能大于 65535"));
        failing("registersTotal with a fraction", product(R"(,"protocol":{"registersTotal":36.5})"),
                QStringLiteral("protocol.registersTotal 应为整数，文件中是 36.5"));
        failing("registersTotal as a string", product(R"(,"protocol":{"registersTotal":"36"})"),
                QStringLiteral(R"(protocol.registersTotal 应为整数，文件中是 "36")"));
        // A non-object value is shown as written, just as the "field not an object" row shows 5.
        failing("protocol not an object", product(R"(,"protocol":5)"),
                QStringLiteral("protocol 应为 JSON 对象，文件中是 5"));
        failing("words as a string", secondField(R"("id":"b","name":"B","address":1,"words":"2")"),
                QStringLiteral(R"(fields[1] (b) 的 words 应为整数，文件中是 "2")"));
        failing("words 1.9", secondField(R"("id":"b","name":"B","address":1,"words":1.9)"),
                QStringLiteral("fields[1] (b) 的 words 应为整数，文件中是 1.9"));
        failing("address 2.5", secondField(R"("id":"b","name":"B","address":2.5)"),
                QStringLiteral("fields[1] (b) 的 address 应为整数，文件中是 2.5"));
        failing("address as a string", secondField(R"("id":"b","name":"B","address":"2")"),
                QStringLiteral(R"(fields[1] (b) 的 address 应为整数，文件中是 "2")"));
        // 1e20 passes the integer test and is then shown in exponent form in the range message,
        // the same message a missing or negative address gets.
        failing("address 1e20", secondField(R"("id":"b","name":"B","address":1e20)"),
                QStringLiteral("fields[1] (b) 的 address=1e+20 超出 0~35"));
        failing("decimals 2.5", secondField(R"("id":"b","name":"B","address":1,"decimals":2.5)"),
                QStringLiteral("fields[1] (b) 的 decimals 应为整数，文件中是 2.5"));
        failing("limit with a fraction", secondField(R"("id":"b","name":"B","address":1,"max":2.9)"),
                QStringLiteral("fields[1] (b) 的 max 应为整数，文件中是 2.9"));
        failing("limit as a string", secondField(R"("id":"b","name":"B","address":1,"max":"5")"),
                QStringLiteral(R"(fields[1] (b) 的 max 应为整数，文件中是 "5")"));
        // min and max must be integers from -2147483648 to 4294967295, which covers both signed
        // and unsigned 32-bit raw values.
        failing("limit beyond 32 bits", secondField(R"("id":"b","name":"B","address":1,"min":-1e30)"),
                QStringLiteral("fields[1] (b) 的 min 应在 -2147483648~4294967295，文件中是 -1e+30"));
        failing("scale as a string", secondField(R"("id":"b","name":"B","address":1,"scale":"abc")"),
                QStringLiteral(R"(fields[1] (b) 的 scale 应为数字，文件中是 "abc")"));
        failing("signed as a string", secondField(R"("id":"b","name":"B","address":1,"signed":"yes")"),
                QStringLiteral(R"(fields[1] (b) 的 signed 应为 true 或 false，文件中是 "yes")"));
        failing("English name as a number", secondField(R"("id":"b","name":"B","address":1,"nameEn":5)"),
                QStringLiteral("fields[1] (b) 的 nameEn 应为字符串，文件中是 5"));
        // An array is shown as […] and an object as {…}, in place of its content.
        failing("English unit as a list", secondField(R"("id":"b","name":"B","address":1,"unitEn":["mm"])"),
                QStringLiteral("fields[1] (b) 的 unitEn 应为字符串，文件中是 […]"));
        failing("unit as a number", secondField(R"("id":"b","name":"B","address":1,"unit":5)"),
                QStringLiteral("fields[1] (b) 的 unit 应为字符串，文件中是 5"));
        // The NUL is swapped in after the document is built, because the helper takes a const char
        // * and would stop at a NUL. A raw control character is reported with the dotted key path,
        // not the "(b)" field form.
        failing("raw NUL in a name", secondField(R"("id":"b","name":"B~C","address":1)").replace('~', '\0'),
                QStringLiteral("fields[1].name 含有未转义的控制字符（如 NUL）"));
        failing("raw tab in the display name", product(R"(,"displayName":"a~b")").replace('~', '\t'),
                QStringLiteral("displayName 含有未转义的控制字符（如 NUL）"));
        failing("escaped NUL in a hint",
                secondField(R"("id":"b","name":"B","address":1,"hint":"x~u0000y")").replace('~', '\\'),
                QStringLiteral("fields[1] (b) 的 hint 含有 NUL 字符"));
        // Duplicate keys make the load fail, where QJsonDocument on its own would silently keep
        // one of the values. The message gives the key's full path.
        failing("duplicate key in a field", secondField(R"("id":"b","name":"B","address":1,"address":2)"),
                QStringLiteral("键 fields[1].address 重复出现"));
        // The escaped key decodes to "address", so keys are compared after unescaping, as the
        // expected message shows.
        failing("duplicate key written with an escape",
                secondField(R"("id":"b","name":"B","address":1,"addr\u0065ss":2)"),
                QStringLiteral("键 fields[1].address 重复出现"));
        failing("duplicate top-level key", product(R"(,"id":"Q")"), QStringLiteral("键 id 重复出现"));
        // The second defaultSlave is 0, which is out of range, but the duplicate is what gets
        // reported.
        failing("duplicate protocol key", product(R"(,"protocol":{"defaultSlave":1,"defaultSlave":0})"),
                QStringLiteral("键 protocol.defaultSlave 重复出现"));
        failing("windowSec as a string", product(R"(,"plot":{"windowSec":"30"})"),
                QStringLiteral(R"(plot.windowSec 应为整数，文件中是 "30")"));
        // Command values span -32768 to 65535, so both signed and unsigned 16-bit forms are
        // accepted.
        failing("command value beyond 16 bits", withCommands(R"([{"name":"go","address":4,"value":65536}])"),
                QStringLiteral("commands[0] 的 value 应在 -32768~65535，文件中是 65536"));
        failing("command address as a string", withCommands(R"([{"name":"go","address":"4"}])"),
                QStringLiteral(R"(commands[0] 的 address 应为整数，文件中是 "4")"));
        failing("commands not an array", withCommands(R"({"name":"go","address":4})"),
                QStringLiteral("commands 应为数组，文件中是 {…}"));
        // The keys id, name and address appear in both field objects without error, so duplicates
        // are only sought within one object.
        loading("same key in different objects", secondField(R"("id":"b","name":"B","address":1)"),
                {{"fieldCount", 2}, {"fields[1].address", 1}});
        loading("every supported baud and slave 247",
                product(R"(,"protocol":{"defaultBaud":1200,"defaultSlave":247})"),
                {{"defaultBaud", 1200}, {"defaultSlave", 247}});

        // These are the values used when protocol is absent: 32 registers, 115200 baud and slave
        // 1.
        loading("no protocol", product(""),
                {{"registersTotal", 32}, {"defaultBaud", 115200}, {"defaultSlave", 1}, {"commandCount", 0}});
        loading("protocol and app",
                product(R"(,"protocol":{"registersTotal":36,"defaultBaud":9600,"defaultSlave":7},)"
                        R"("app":{"shortName":"S"},"displayName":"Name")"),
                {{"registersTotal", 36},
                 {"defaultBaud", 9600},
                 {"defaultSlave", 7},
                 {"appShortName", "S"},
                 {"displayName", "Name"}});
        // With displayName absent it falls back to the id, while appShortName stays empty.
        loading("no displayName", product(""), {{"id", "P"}, {"displayName", "P"}, {"appShortName", ""}});
        loading("no plot", product(""), {{"plotWindowSec", 30}, {"plotField", ""}});
        loading("plot", product(R"(,"plot":{"field":"a","windowSec":12})"),
                {{"plotWindowSec", 12}, {"plotField", "a"}});
        // Windows below 5 seconds, including 0 and negatives, read back as 5. Without a plot
        // object the window is 30.
        loading("windowSec 0", product(R"(,"plot":{"windowSec":0})"), {{"plotWindowSec", 5}});
        loading("windowSec 3", product(R"(,"plot":{"windowSec":3})"), {{"plotWindowSec", 5}});
        loading("windowSec 4", product(R"(,"plot":{"windowSec":4})"), {{"plotWindowSec", 5}});
        loading("windowSec 5", product(R"(,"plot":{"windowSec":5})"), {{"plotWindowSec", 5}});
        loading("windowSec negative", product(R"(,"plot":{"windowSec":-20})"), {{"plotWindowSec", 5}});
        // The defaults are one word, read-only, unsigned, unscaled, scale 1, no decimals, and -1
        // for both limits.
        loading("field defaults", product(""),
                {{"fields[0].words", 1},
                 {"fields[0].writable", false},
                 {"fields[0].isSigned", false},
                 {"fields[0].valueScaled", false},
                 {"fields[0].scale", 1.0},
                 {"fields[0].decimals", 0},
                 {"fields[0].min", -1},
                 {"fields[0].max", -1}});
        // Address 34 with 2 words ends exactly at 36 and is accepted. "access":"rw" is what makes
        // the field writable.
        loading("field members",
                secondField(R"("id":"b","name":"B","address":34,"words":2,"access":"rw","signed":true,)"
                            R"("valueScaled":true,"unit":"mm","hint":"h","scale":0.001,"displayUnit":"m",)"
                            R"("decimals":6,"min":-2,"max":2)"),
                {{"fieldCount", 2},
                 {"fields[1].id", "b"},
                 {"fields[1].name", "B"},
                 {"fields[1].address", 34},
                 {"fields[1].words", 2},
                 {"fields[1].writable", true},
                 {"fields[1].isSigned", true},
                 {"fields[1].valueScaled", true},
                 {"fields[1].unit", "mm"},
                 {"fields[1].hint", "h"},
                 {"fields[1].scale", 0.001},
                 {"fields[1].displayUnit", "m"},
                 {"fields[1].decimals", 6},
                 {"fields[1].min", -2},
                 {"fields[1].max", 2}});
        // access is matched case-sensitively, so "RW" leaves the field read-only.
        loading("access RW is read-only", secondField(R"("id":"b","name":"B","address":1,"access":"RW")"),
                {{"fields[1].writable", false}});
        // -1 means "no limit". Setting only min leaves max at its default of -1.
        loading("limit -1 is no limit", secondField(R"("id":"b","name":"B","address":1,"min":-1)"),
                {{"fields[1].min", -1}, {"fields[1].max", -1}});
        loading("limit 0 is a limit", secondField(R"("id":"b","name":"B","address":1,"min":0,"max":0)"),
                {{"fields[1].min", 0}, {"fields[1].max", 0}});
        loading("limits of 32-bit raw values",
                secondField(R"("id":"b","name":"B","address":1,"min":-2147483648,"max":4294967295)"),
                {{"fields[1].min", -2147483648LL}, {"fields[1].max", 4294967295LL}});
        // Address 65534 is the last one below 65535 registers, and one word still fits.
        loading(
            "last 16-bit register",
            R"({"id":"P","protocol":{"registersTotal":65535},"fields":[{"id":"a","name":"A","address":65534}]})",
            {{"registersTotal", 65535}, {"fields[0].address", 65534}});
        // One thousand fields is the largest count allowed; the last sits at register 999 of 1000.
        loading("1000 fields", manyFields(1000, 1000), {{"fieldCount", 1000}, {"fields[999].address", 999}});
        // Field ids need not be unique. Both fields load, and the lookups test shows which one
        // indexOfField() returns.
        loading("duplicate ids both load", secondField(R"("id":"a","name":"Again","address":1)"),
                {{"fieldCount", 2}, {"fields[0].name", "A"}, {"fields[1].name", "Again"}});
        // Address 35 is the last register of 36. A value of -1 reads back as 65535, so command
        // values are kept as unsigned 16-bit.
        loading("commands",
                withCommands(
                    R"([{"name":"go","address":35,"value":65535},{"name":"neg","address":0,"value":-1}])"),
                {{"commandCount", 2},
                 {"commands[0].name", "go"},
                 {"commands[0].address", 35},
                 {"commands[0].value", 65535},
                 {"commands[1].value", 65535}});
    }
    // Values are compared through toString(), so an int in the table matches a quint16 or qint64
    // member, and 0.001 matches the stored double by its text.
    void load()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        QFETCH(QVariantMap, expected);

        ProductConfig config;
        // Starting from the built-in product means the record is not in its default state, so a
        // failed load that reset or half-filled it would change the snapshot.
        QVERIFY(config.loadFromFile(QStringLiteral(":/products/lmv.json"), nullptr));
        const QVariantMap before = snapshot(config);
        // A successful load must not write to the error string, which the check after the load
        // confirms.
        QString message = QStringLiteral("untouched");
        const bool loaded = config.loadFromJson(json, &message);

        if (!error.isEmpty()) {
            QCOMPARE(message, error);
            QVERIFY(!loaded);
            QCOMPARE(snapshot(config), before);
            return;
        }
        QVERIFY2(loaded, qPrintable(message));
        QCOMPARE(message, QStringLiteral("untouched"));
        const QVariantMap actual = snapshot(config);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            // A missing key is reported by name, since QVariantMap::value() would otherwise return
            // an empty value that could compare equal to an empty string.
            QVERIFY2(actual.contains(it.key()), qPrintable(it.key()));
            QCOMPARE(actual.value(it.key()).toString(), it.value().toString());
        }
    }

    void failureWithoutErrorPointer()
    {
        ProductConfig config;
        // A null error pointer is allowed on both the parse failure and the open failure, and the
        // record stays equal to a default one.
        QVERIFY(!config.loadFromJson("{", nullptr));
        QVERIFY(!config.loadFromFile(QStringLiteral("/nonexistent/lmv.json"), nullptr));
        QCOMPARE(snapshot(config), snapshot(ProductConfig()));
    }

    // The field count, register total, command count and the plot field at index 2 tie this test
    // to the shipped resource, so editing that file means updating these numbers.
    void builtInProduct()
    {
        ProductConfig config;
        QString error;
        QVERIFY2(config.loadFromFile(QStringLiteral(":/products/lmv.json"), &error), qPrintable(error));
        QCOMPARE(config.id, QStringLiteral("LMV"));
        QCOMPARE(config.displayName, QStringLiteral("LMV 激光测距传感器"));
        QCOMPARE(config.appShortName, QStringLiteral("LMV上位机"));
        QCOMPARE(config.fields.size(), 18);
        QCOMPARE(config.registersTotal, 36);
        QCOMPARE(config.commands.size(), 2);
        QCOMPARE(config.plotFieldIndex(), 2);
        // indexOfField() returns -1 for an unknown id, which at() would reject, so this relies on
        // ana_k being present.
        const FieldSpec &anaK = config.fields.at(config.indexOfField(QStringLiteral("ana_k")));
        QCOMPARE(anaK.address, quint16(32));
        QVERIFY(anaK.isSigned && anaK.valueScaled && anaK.writable);
        QCOMPARE(anaK.scale, 0.00001);
        QCOMPARE(anaK.decimals, 5);
    }

    void loadFromFileOfMissingPath()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("absent.json"));
        ProductConfig config;
        QString error;
        QVERIFY(!config.loadFromFile(path, &error));
        // The text after the colon is the system's description of the open failure, and the
        // message also names the path.
        QCOMPARE(error, QStringLiteral("无法打开 %1：No such file or directory").arg(path));
    }

    void loadFromFileReadsTheDocument()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("p.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(product(R"(,"displayName":"文件产品")"));
        file.close();
        ProductConfig config;
        QVERIFY(config.loadFromFile(file.fileName(), nullptr));
        QCOMPARE(config.displayName, QStringLiteral("文件产品"));
    }

    // A document of exactly 1 MiB loads; one byte more is refused before it is parsed.
    void documentSizeLimit()
    {
        QByteArray json = product("");
        // The padding makes the document exactly maxDocumentBytes long; whitespace after the root
        // object is still valid JSON.
        json.append(QByteArray(ProductConfig::maxDocumentBytes - json.size(), ' '));
        ProductConfig config;
        QString error;
        QVERIFY2(config.loadFromJson(json, &error), qPrintable(error));

        json.append(' ');
        QVERIFY(!config.loadFromJson(json, &error));
        // The size is one more than the limit, 1048577 bytes, which puts the limit at 1048576
        // bytes.
        QCOMPARE(error, QStringLiteral("产品文件过大（1048577 字节），最多 1 MiB"));
    }

    void largeFileIsRefusedBeforeItIsRead()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("huge.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 50 × 1024 × 1024 = 52428800. This is the size the message reports, so the size check
        // uses the file's length and does not read its content.
        QVERIFY(file.resize(50 * 1024 * 1024)); // sparse: takes no disk space
        file.close();
        ProductConfig config;
        QString error;
        QVERIFY(!config.loadFromFile(file.fileName(), &error));
        QCOMPARE(error, QStringLiteral("产品文件过大（52428800 字节），最多 1 MiB"));
    }

    // A FIFO would block the open until a writer came, a device never ends: only
    // regular files are read, and the open does not wait.
    void nonRegularFilesAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        // Every row creates the FIFO. The kind then picks the path: the FIFO itself, an absolute
        // path such as /dev/zero, a new directory, or a symbolic link to the FIFO.
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("device") << "/dev/zero";
        QTest::newRow("folder") << "folder";
        QTest::newRow("link to a FIFO") << "link";
    }
    void nonRegularFilesAreRefused()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString fifoPath = dir.filePath(QStringLiteral("x.json"));
        Fifo fifo(fifoPath);
        QVERIFY(fifo.isMade());
        QString path = kind.startsWith(QLatin1Char('/')) ? kind : fifoPath;
        if (kind == QLatin1String("folder")) {
            path = dir.filePath(QStringLiteral("folder.json"));
            QVERIFY(QDir().mkdir(path));
        } else if (kind == QLatin1String("link")) {
            path = dir.filePath(QStringLiteral("link.json"));
            // The link row shows that the type test applies to what the link points to, since the
            // link's own path is what gets refused.
            QVERIFY(QFile::link(fifoPath, path));
        }
        ProductConfig config;
        QString error;
        QVERIFY(!config.loadFromFile(path, &error));
        QCOMPARE(error, QStringLiteral("无法打开 %1：不是普通文件（可能是管道、设备或文件夹）").arg(path));
        // A refused file leaves the record equal to a default one.
        QCOMPARE(snapshot(config), snapshot(ProductConfig()));
    }

    void lookups_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("fieldId");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("plotIndex");
        const QByteArray twoAs = R"({"id":"P","fields":[{"id":"x","name":"X","address":0},)"
                                 R"({"id":"a","name":"A1","address":1},{"id":"a","name":"A2","address":2}])";
        // The fields are x at 0 and a at 1 and 2. Both lookups return 1, the first "a".
        QTest::newRow("first of duplicates") << twoAs + R"(,"plot":{"field":"a"}})"
                                             << "a" << 1 << 1;
        // Ids are matched case-sensitively, so "A" finds nothing in either lookup.
        QTest::newRow("case-sensitive") << twoAs + R"(,"plot":{"field":"A"}})"
                                        << "A" << -1 << -1;
        // The document loads even though plot.field names no field; plotFieldIndex() then returns
        // -1.
        QTest::newRow("unknown plot field") << twoAs + R"(,"plot":{"field":"dist"}})"
                                            << "x" << 0 << -1;
        // Appending "}" closes the root object with no plot member, so the plot field is empty and
        // neither an empty id nor the plot resolves.
        QTest::newRow("empty plot field") << twoAs + "}"
                                          << "" << -1 << -1;
    }
    void lookups()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, fieldId);
        QFETCH(int, index);
        QFETCH(int, plotIndex);
        ProductConfig config;
        QVERIFY(config.loadFromJson(json, nullptr));
        QCOMPARE(config.indexOfField(fieldId), index);
        QCOMPARE(config.plotFieldIndex(), plotIndex);
    }

    void unitAndHint_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("text");
        // With both parts present the hint follows the unit in full-width parentheses. With only
        // one part, that part is returned alone, and with neither the result is empty.
        QTest::newRow("both") << "mm"
                              << "可填负数"
                              << "mm（可填负数）";
        QTest::newRow("unit only") << "mm"
                                   << ""
                                   << "mm";
        QTest::newRow("hint only") << ""
                                   << "1~255"
                                   << "1~255";
        QTest::newRow("neither") << ""
                                 << ""
                                 << "";
    }
    void unitAndHint()
    {
        QFETCH(QString, unit);
        QFETCH(QString, hint);
        QFETCH(QString, text);
        // Only unit and hint are set, so unitAndHintText() is static and needs no loaded product.
        FieldSpec field;
        field.unit = unit;
        field.hint = hint;
        QCOMPARE(ProductConfig::unitAndHintText(field), text);
    }
};

// QTEST_APPLESS_MAIN creates no application object, so the tests run without an event loop;
// resources are registered explicitly in initTestCase().
QTEST_APPLESS_MAIN(TestProductConfig)
#include "tst_productconfig.moc"
