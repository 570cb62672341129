/*
 * Tests how the interface language is picked from a stored choice and the system locale, that the
 * English translation ships inside the program, how product texts switch with the language, and
 * that recorded files keep Chinese headers in English mode. Each test starts with the stored
 * choice removed and ends back in Chinese, so no test leaks a choice or a language into the next.
 */
#include "core/language.h"
#include "core/console/logfiles.h"
#include "core/sampling/csvrecorder.h"
#include "core/params/parambackup.h"
#include "core/product/productconfig.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// Lets UiLanguage serve as a QTest data column and a QFETCH type.
Q_DECLARE_METATYPE(UiLanguage)

namespace {

// Returns the first line with surrounding whitespace and the line ending cut off, or an empty
// array when the file cannot be opened, so a missing file fails the comparison.
QByteArray firstLineOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed() : QByteArray();
}

} // namespace

// Which language the interface starts in, the compiled-in English translation,
// the English texts of a product file, and files that keep their format.
class TestLanguage : public QObject
{
    Q_OBJECT
private slots:
    // Drops any stored choice from an earlier test or run, so only what a test sets decides.
    void init() { QSettings().remove(language::settingsKey()); }
    void cleanup() { language::apply(UiLanguage::Chinese); }

    void choose_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("system");
        QTest::addColumn<UiLanguage>("expected");
        const auto zh = UiLanguage::Chinese;
        const auto en = UiLanguage::English;
        // With nothing stored the locale decides: every Chinese locale, mainland or not, gives
        // Chinese, and all others, the C locale included, give English.
        QTest::newRow("nothing stored, zh_CN") << ""
                                               << "zh_CN" << zh;
        QTest::newRow("nothing stored, zh_TW") << ""
                                               << "zh_TW" << zh;
        QTest::newRow("nothing stored, zh_HK") << ""
                                               << "zh_HK" << zh;
        QTest::newRow("nothing stored, en_US") << ""
                                               << "en_US" << en;
        QTest::newRow("nothing stored, de_DE") << ""
                                               << "de_DE" << en;
        QTest::newRow("nothing stored, C") << ""
                                           << "C" << en;
        QTest::newRow("English stored, zh_CN") << "en"
                                               << "zh_CN" << en;
        QTest::newRow("Chinese stored, en_US") << "zh_CN"
                                               << "en_US" << zh;
        // An unknown stored code is ignored as if nothing were stored, so the locale decides.
        QTest::newRow("unknown stored, zh_CN") << "fr"
                                               << "zh_CN" << zh;
        QTest::newRow("unknown stored, en_GB") << "fr"
                                               << "en_GB" << en;
    }
    void choose()
    {
        QFETCH(QString, stored);
        QFETCH(QString, system);
        QFETCH(UiLanguage, expected);
        QCOMPARE(language::choose(stored, QLocale(system)), expected);
    }

    void rememberedChoiceIsPreferred()
    {
        language::remember(UiLanguage::English);
        // The raw stored value is checked as well as preferred, so the codes written stay en and
        // zh_CN.
        QCOMPARE(QSettings().value(QStringLiteral("ui/language")).toString(), QStringLiteral("en"));
        QCOMPARE(language::preferred(), UiLanguage::English);
        language::remember(UiLanguage::Chinese);
        QCOMPARE(QSettings().value(QStringLiteral("ui/language")).toString(), QStringLiteral("zh_CN"));
        QCOMPARE(language::preferred(), UiLanguage::Chinese);
    }

    void englishIsCompiledIn()
    {
        const QString open = QStringLiteral("打开串口");
        language::apply(UiLanguage::English);
        QCOMPARE(language::current(), UiLanguage::English);
        // Translation uses the Chinese source text as its key within a context such as MainWindow.
        QCOMPARE(QCoreApplication::translate("MainWindow", "打开串口"), QStringLiteral("Open port"));
        QCOMPARE(QCoreApplication::translate("ProductConfig", "缺少 id 字段"), QStringLiteral("Missing id"));
        language::apply(UiLanguage::Chinese);
        QCOMPARE(language::current(), UiLanguage::Chinese);
        // Back in Chinese, translate returns the source text itself.
        QCOMPARE(QCoreApplication::translate("MainWindow", "打开串口"), open);
    }

    // A field with the given extra members, shown in the given language.
    void productTexts_data()
    {
        QTest::addColumn<QByteArray>("members");
        QTest::addColumn<UiLanguage>("shown");
        QTest::addColumn<QStringList>("expected"); // name, unit and hint column, product, command
        const QByteArray english = R"("nameEn":"Offset","unitEn":"mm","hintEn":"may be negative")";
        QTest::newRow("English with variants")
            << english << UiLanguage::English
            << QStringList{"Offset", "mm (may be negative)", "Sensor", "Start"};
        QTest::newRow("Chinese with variants")
            << english << UiLanguage::Chinese << QStringList{"偏移", "毫米（可填负数）", "传感器", "开始"};
        // With unitEn empty and no nameEn or hintEn, the Chinese texts are shown, but still joined
        // the English way with a space and ASCII parentheses.
        QTest::newRow("English without variants")
            << QByteArray(R"("unitEn":"")") << UiLanguage::English
            << QStringList{"偏移", "毫米 (可填负数)", "Sensor", "Start"};
    }
    void productTexts()
    {
        QFETCH(QByteArray, members);
        QFETCH(UiLanguage, shown);
        QFETCH(QStringList, expected);
        const QByteArray json =
            R"({"id":"P","displayName":"传感器","displayNameEn":"Sensor",)"
            R"("commands":[{"name":"开始","nameEn":"Start","address":0}],)"
            R"("fields":[{"id":"offset","name":"偏移","address":0,"unit":"毫米","hint":"可填负数",)" +
            members + "}]}";
        ProductConfig product;
        QString error;
        QVERIFY2(product.loadFromJson(json, &error), qPrintable(error));
        language::apply(shown);
        const FieldSpec &field = product.fields.first();
        QCOMPARE((QStringList{field.shownName(), ProductConfig::unitAndHintText(field),
                              product.shownDisplayName(), product.commands.first().shownName()}),
                 expected);
        // The stored name stays Chinese whatever language is shown.
        QCOMPARE(field.name, QStringLiteral("偏移"));
    }

    void builtInProductHasEnglishTexts()
    {
        ProductConfig product;
        // The built-in product is read from the Qt resources, so no file on disk is needed.
        QVERIFY(product.loadFromFile(QStringLiteral(":/products/lmv.json"), nullptr));
        language::apply(UiLanguage::English);
        QCOMPARE(product.shownDisplayName(), QStringLiteral("LMV Laser Distance Sensor"));
        for (const FieldSpec &field : qAsConst(product.fields))
            QVERIFY2(!field.nameEn.isEmpty(), qPrintable(field.id));
        for (const CommandSpec &command : qAsConst(product.commands))
            QVERIFY2(!command.nameEn.isEmpty(), qPrintable(command.name));
    }

    // Recorded files read the same whatever language the window shows.
    void filesKeepTheirFormatInEnglish()
    {
        language::apply(UiLanguage::English);
        QTemporaryDir dir;
        const QDateTime now(QDate(2024, 5, 13), QTime(10, 22, 1));
        FieldSpec distance;
        distance.id = QStringLiteral("distance");
        distance.name = QStringLiteral("实测距离");
        distance.nameEn = QStringLiteral("Distance");
        distance.displayUnit = QStringLiteral("m");

        CsvRecorder csv;
        QString message;
        QVERIFY(csv.start(dir.path(), QStringLiteral("LMV"), &distance, now, &message));
        // The status message follows the interface language, unlike the file contents checked
        // below.
        QVERIFY2(message.startsWith(QLatin1String("Recording CSV")), qPrintable(message));
        csv.stop(nullptr);
        // The header starts with the UTF-8 byte order mark and keeps the Chinese field name even
        // in English mode.
        QCOMPARE(firstLineOf(csv.path()), QByteArray("\xEF\xBB\xBF时间,实测距离(m)"));

        QuickLog quick;
        LiveText started;
        QVERIFY(quick.start(dir.filePath(QStringLiteral("quick")), now, &started));
        quick.stop(now, nullptr);
        QVERIFY(firstLineOf(quick.path()).startsWith("\xEF\xBB\xBF# 快速保存开始"));

        ProductConfig product;
        product.fields = {distance};
        // The parameter backup's CSV header likewise stays Chinese after its byte order mark.
        QVERIFY(parambackup::toCsv(product, {0, 0}).startsWith("\xEF\xBB\xBFid,参数,寄存器值,数值,单位"));
    }
};

QTEST_GUILESS_MAIN(TestLanguage)
#include "tst_language.moc"
