/*
 * Checks productcatalog's search for product files and its base-name helper. Each find row creates
 * empty files under a temporary root, treats <root>/x/y as the executable's folder and lists the
 * paths expected back. The rows show the search order: the products folder beside the executable,
 * then <root>/products two levels up, then x/share/lmv/products. The first of these folders that
 * holds any .json file wins, and only the .json files directly inside it are returned, sorted by
 * name. A further test passes a relative folder and expects absolute paths.
 */
#include "core/product/productcatalog.h"

#include <QTemporaryDir>
#include <QtTest>

class TestProductCatalog : public QObject
{
    Q_OBJECT
private slots:
    // The executable sits in <tmp>/x/y; paths are relative to <tmp>.
    void find_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("name order") << QStringList{"x/y/products/b.json", "x/y/products/a.json"}
                                    << QStringList{"x/y/products/a.json", "x/y/products/b.json"};
        // Neither a .json.bak file nor a folder named dir.json counts as a product file, and a
        // .json file inside that folder is not returned either.
        QTest::newRow("other files and folders ignored")
            << QStringList{"x/y/products/notes.txt", "x/y/products/lmv.json.bak",
                           "x/y/products/dir.json/k.json", "x/y/products/lmv.json"}
            << QStringList{"x/y/products/lmv.json"};
        QTest::newRow("two levels up")
            << QStringList{"products/lmv.json"} << QStringList{"products/lmv.json"};
        QTest::newRow("beside the executable wins")
            << QStringList{"x/y/products/x.json", "products/y.json"} << QStringList{"x/y/products/x.json"};
        QTest::newRow("folder without json passes on")
            << QStringList{"x/y/products/readme.txt", "products/y.json"} << QStringList{"products/y.json"};
        QTest::newRow("installed share folder")
            << QStringList{"x/share/lmv/products/lmv.json"} << QStringList{"x/share/lmv/products/lmv.json"};
        QTest::newRow("beside the executable wins over the share folder")
            << QStringList{"x/y/products/x.json", "x/share/lmv/products/lmv.json"}
            << QStringList{"x/y/products/x.json"};
        QTest::newRow("two levels up wins over the share folder")
            << QStringList{"products/y.json", "x/share/lmv/products/lmv.json"}
            << QStringList{"products/y.json"};
        QTest::newRow("share folder without json finds nothing")
            << QStringList{"x/share/lmv/products/readme.txt"} << QStringList{};
        QTest::newRow("one level up is not searched") << QStringList{"x/products/z.json"} << QStringList{};
        QTest::newRow("nothing") << QStringList{} << QStringList{};
    }
    void find()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, found);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        // Uses the canonical path so that the expected paths match what the search returns when
        // the temporary folder sits behind a symbolic link.
        const QDir root(QDir(tmp.path()).canonicalPath());
        // The executable's folder is made even for rows that list no files.
        QVERIFY(root.mkpath(QStringLiteral("x/y")));
        for (const QString &file : files) {
            QVERIFY(root.mkpath(QFileInfo(file).path()));
            // The file stays empty because only its presence counts; it is closed when out leaves
            // scope at the end of each loop pass.
            QFile out(root.filePath(file));
            QVERIFY(out.open(QIODevice::WriteOnly));
        }
        QStringList expected;
        for (const QString &file : found)
            expected.append(root.filePath(file));

        QCOMPARE(productcatalog::findProductFiles(root.filePath(QStringLiteral("x/y"))), expected);
    }

    void relativeExecutableDirGivesAbsolutePaths()
    {
        QTemporaryDir tmp;
        const QDir root(QDir(tmp.path()).canonicalPath());
        QVERIFY(root.mkpath(QStringLiteral("products")));
        QFile out(root.filePath(QStringLiteral("products/p.json")));
        QVERIFY(out.open(QIODevice::WriteOnly));
        // The previous working directory is restored before the comparison, so a failing check
        // does not leave it changed for the tests that follow.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(root.path()));
        const QStringList found = productcatalog::findProductFiles(QStringLiteral("."));
        QDir::setCurrent(previous);
        QCOMPARE(found, QStringList{out.fileName()});
    }

    void baseName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("baseName");
        // Only the last extension is removed, and the letter case of the name is kept.
        QTest::newRow("last extension only") << "/opt/lmv/products/my.product.json"
                                             << "my.product";
        QTest::newRow("case kept") << "/opt/lmv/products/LMV.json"
                                   << "LMV";
    }
    void baseName()
    {
        QFETCH(QString, path);
        QFETCH(QString, baseName);
        QCOMPARE(productcatalog::productBaseName(path), baseName);
    }
};

// No application object is needed for file system checks.
QTEST_APPLESS_MAIN(TestProductCatalog)
#include "tst_productcatalog.moc"
