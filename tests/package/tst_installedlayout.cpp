// Runs from the bin folder of an unpacked package (check-deb.sh copies it
// there), so the window sees the installed layout: <prefix>/bin beside
// <prefix>/share/lmv.
#include "support/windowdriver.h"

#include <QDirIterator>

using namespace windowdriver;

class TestInstalledLayout : public QObject
{
    Q_OBJECT

    static QString packagedProductsDir()
    {
        // canonicalPath() returns an empty string when <bin>/../share/lmv/products does not exist,
        // and initTestCase relies on that to tell it is not in an installed layout.
        return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/lmv/products"))
            .canonicalPath();
    }

    static QStringList quickLogsUnder(const QString &folder)
    {
        QStringList found;
        // The search is recursive, so a quick_*.log file in any subfolder under the given folder
        // counts too.
        QDirIterator it(folder, {QStringLiteral("quick_*.log")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    }

private slots:
    void initTestCase()
    {
        appidentity::applyToApplication();
        QVERIFY2(!packagedProductsDir().isEmpty(), "not run from an installed layout");
    }

    void startsWithThePackagedProduct()
    {
        MainWindow window;
        QAction *checked = nullptr;
        // The third top-level menu is taken to hold the product choices. The last checked entry
        // wins, and a menu with none checked leaves checked null, which the QVERIFY below catches.
        for (QAction *entry : window.menuBar()->actions().at(2)->menu()->actions()) {
            if (entry->isChecked())
                checked = entry;
        }
        QVERIFY(checked);
        QCOMPARE(checked->text(), QStringLiteral("lmv"));
        // The checked entry's data carries the path of the product file, and it must be the
        // packaged lmv.json. The next line also rules out the fallback to the built-in product
        // configuration.
        QCOMPARE(checked->data().toString(), packagedProductsDir() + QStringLiteral("/lmv.json"));
        QVERIFY(!logHas(window, QStringLiteral("已退回内置产品配置")));
    }

    // The per-user data folder as the README names it for Linux.
    void quickLogGoesToTheUserDataFolder()
    {
        // This path is built from XDG_DATA_HOME as the environment gives it. If that variable is
        // empty, the path starts at /Korvu and the first check fails.
        const QString userLogs = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Korvu/LMV/logs");
        const QString besideExecutable = QCoreApplication::applicationDirPath() + QStringLiteral("/logs");
        {
            // The inner scope destroys the window before the folders are examined.
            MainWindow window;
            // The quick-log checkbox is toggled on, one line is appended, and then it is toggled
            // off. That should leave a quick_*.log under the user data folder and no logs folder
            // beside the executable.
            click(window, "chkQuickLog");
            window.appendLog(QStringLiteral("快速保存测试"));
            click(window, "chkQuickLog");
        }
        QVERIFY2(!quickLogsUnder(userLogs).isEmpty(), qPrintable(userLogs));
        QVERIFY2(!QFileInfo::exists(besideExecutable), qPrintable(besideExecutable));
    }
};

QTEST_MAIN(TestInstalledLayout)
#include "tst_installedlayout.moc"
