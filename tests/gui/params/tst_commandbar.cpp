/*
 * Drives the window's command buttons, mostly against a simulated device: a test opens the
 * simulator's link, puts a scripted answer in place of the confirmation prompt, clicks a command
 * and checks the log, the status label and the requests the simulator recorded. The scripted
 * answer is installed through the window's CommandBar before the click, since the confirmation
 * decides whether anything is written. The settings file is removed before each test so no earlier
 * run's choices carry in. The cases cover a confirmed write, a declined one, a closed port, a
 * silent device, a command sent while sampling runs, and an '&' in a command name.
 */
#include "gui/params/commandbar.h"
#include "support/simprocess.h"
#include "support/windowdriver.h"

using namespace windowdriver;

namespace {

// Finds the button by its visible text among the children of the commands area; an unknown name
// stops the whole run through qFatal instead of handing null to a caller that would use it.
QPushButton *commandButton(const MainWindow &window, const QString &name)
{
    for (QPushButton *button :
         window.findChild<QWidget *>(QStringLiteral("wdgCommands"))->findChildren<QPushButton *>()) {
        if (button->text() == name)
            return button;
    }
    qFatal("no command button %s", qPrintable(name));
    return nullptr;
}

// The confirmation's part: answers as told and remembers what it was asked.
QStringList *answerConfirmation(const MainWindow &window, bool yes)
{
    // The list lives on the heap because the installed callback keeps a pointer to it after this
    // returns; the caller owns it, and each test here puts it in a unique_ptr.
    auto *questions = new QStringList;
    // setConfirm replaces the question box, so the click runs without a modal dialog; the callback
    // records only the question text, its third argument, and returns the fixed answer.
    window.findChild<CommandBar *>()->setConfirm(
        [questions, yes](QWidget *, const QString &, const QString &text) {
            questions->append(text);
            return yes;
        });
    return questions;
}

} // namespace

// Each slot builds its own MainWindow, so a port or a pending write from one test does not reach
// the next.
class TestCommandBar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { appidentity::applyToApplication(); }
    // Removing the settings file gives every window its first-run defaults.
    void init() { QFile::remove(QSettings().fileName()); }

    // The product the window loads defines these two commands in this order; comparing whole lists
    // also proves there is no third button.
    void theProductsCommandsAreButtons()
    {
        MainWindow window;
        QStringList names;
        for (QPushButton *button :
             window.findChild<QWidget *>(QStringLiteral("wdgCommands"))->findChildren<QPushButton *>())
            names << button->text();
        QCOMPARE(names, (QStringList{QStringLiteral("开始测距"), QStringLiteral("停止测距")}));
    }

    // A product's command named with an '&' shows it, and no Alt key sends it unasked.
    void anAmpersandInACommandNameIsNoShortcut()
    {
        // Product files are read from this folder when the window is built, so the file is written
        // before MainWindow exists and removed once its command has become a button.
        const QString products = QCoreApplication::applicationDirPath() + "/products";
        QDir().mkpath(products);
        QFile file(products + "/rd.json");
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One command whose name holds '&', which a button would otherwise take as the mark of an
        // Alt shortcut, here Alt+D.
        file.write(R"({"id":"RD","fields":[{"id":"a","name":"甲","address":0}],
                      "commands":[{"name":"R&D","address":1,"value":1}]})");
        file.close();
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        MainWindow window;
        QDir(products).removeRecursively();
        openPort(window, sim.linkPath());
        // Keyboard shortcuts reach only an active window, so the Alt test needs it shown and
        // focused.
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        std::unique_ptr<QStringList> questions(answerConfirmation(window, true));
        auto *button = window.findChild<QWidget *>(QStringLiteral("wdgCommands"))->findChild<QPushButton *>();
        // An empty mnemonic means the button text keeps the '&' as a literal character.
        QVERIFY(QKeySequence::mnemonic(button->text()).isEmpty());
        QTest::keyClick(&window, Qt::Key_D, Qt::AltModifier);
        // No question was asked, so Alt+D did not start the command.
        QVERIFY(questions->isEmpty());
        QTest::mouseClick(button, Qt::LeftButton);
        // A real click still reaches the confirmation, exactly once.
        QCOMPARE(questions->size(), 1);
    }

    void aConfirmedCommandWritesItsRegister()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        // Register 4 is set to 0 first, so reading 1 afterwards can only come from the command's
        // write.
        QVERIFY(sim.send(QStringLiteral("set 4 0")));
        MainWindow window;
        openPort(window, sim.linkPath());
        std::unique_ptr<QStringList> questions(answerConfirmation(window, true));

        QTest::mouseClick(commandButton(window, QStringLiteral("开始测距")), Qt::LeftButton);

        // The question names slave 1, register 4 and the value 1 the command writes.
        QCOMPARE(*questions,
                 QStringList{QStringLiteral("向从机 1 发送命令「开始测距」？\n将写入寄存器 4 = 1。")});
        QTRY_VERIFY(logHas(window, QStringLiteral("写入成功：开始测距 = 1")));
        // Function 06 writes one register: 01 is the slave, 00 04 the address, 00 01 the value.
        QVERIFY(sim.waitForLine(QStringLiteral("tx 01 06 00 04 00 01")).size() > 0);
        // The device holds the new value: reading all parameters shows it.
        click(window, "btnReadAll");
        // The read starts at register 0 and covers 36 registers, register 4 among them.
        QTRY_VERIFY(logHas(window, QStringLiteral("参数读取成功（起始 0，36 个）")));
        auto *table = widget<QTableWidget>(window, "tblParams");
        const int row = table->findItems(QStringLiteral("测距开关"), Qt::MatchExactly).first()->row();
        QCOMPARE(table->item(row, 1)->text(), QStringLiteral("1"));
    }

    // The command waits for the poll's slow answer; meanwhile the window says why sampling paused.
    void aCommandWhileSamplingSaysSamplingPausedForIt()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        MainWindow window;
        openPort(window, sim.linkPath());
        std::unique_ptr<QStringList> questions(answerConfirmation(window, true));
        auto *start = widget<QPushButton>(window, "btnCurveStart");
        click(window, "btnCurveStart");
        // The simulator answers 300 ms late, so a poll is still waiting when the command is
        // clicked.
        QVERIFY(sim.send(QStringLiteral("late 300")));
        auto *hint = widget<QLabel>(window, "labParamHint");
        const QString hintBefore = hint->text();
        // A poll goes out and waits for its slow answer.
        const int polls = sim.requests().size();
        // One more recorded request than before shows a poll is now in flight.
        QTRY_VERIFY(sim.requests().size() > polls);

        QTest::mouseClick(commandButton(window, QStringLiteral("开始测距")), Qt::LeftButton);
        // While the command waits for that poll, the sampling button is disabled and says a
        // command is being sent.
        QCOMPARE(start->text(), QStringLiteral("发送命令中…"));
        QVERIFY(!start->isEnabled());
        QCOMPARE(widget<QLabel>(window, "labStatus")->text(),
                 QStringLiteral("采集已暂停，正在发送命令（发完自动续采）"));
        QVERIFY(logHas(window, QStringLiteral("采集已暂停，准备发送命令（发完自动续采）")));
        QTRY_VERIFY_WITH_TIMEOUT(logHas(window, QStringLiteral("写入成功：开始测距 = 1")), 3000);
        // After the write the sampling button returns to its running label.
        QTRY_COMPARE(start->text(), QStringLiteral("停止采集"));
        QVERIFY(start->isEnabled());
        QVERIFY(logHas(window, QStringLiteral("采集已恢复")));
        // Sampling runs again: the hint no longer says it waits for the last poll.
        QCOMPARE(hint->text(), hintBefore);
    }

    void aDeclinedCommandSendsNothing()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        MainWindow window;
        openPort(window, sim.linkPath());
        std::unique_ptr<QStringList> questions(answerConfirmation(window, false));
        QTest::mouseClick(commandButton(window, QStringLiteral("停止测距")), Qt::LeftButton);
        // The question was asked once and answered no.
        QCOMPARE(questions->size(), 1);
        // The acknowledged control line: every request before it has been printed.
        QVERIFY(sim.send(QStringLiteral("silent off")));
        // 01 06 opens a single-register write to slave 1; no such request may appear.
        for (const QString &request : sim.requests())
            QVERIFY2(!request.startsWith(QLatin1String("01 06")), qPrintable(request));
    }

    void refusedWhileThePortIsClosedWithoutAsking()
    {
        MainWindow window;
        std::unique_ptr<QStringList> questions(answerConfirmation(window, true));
        QTest::mouseClick(commandButton(window, QStringLiteral("开始测距")), Qt::LeftButton);
        // The closed port is refused before any question, so the list stays empty.
        QVERIFY(questions->isEmpty());
        QVERIFY(logHas(window, QStringLiteral("串口未打开，无法写入")));
        QCOMPARE(widget<QLabel>(window, "labStatus")->text(), QStringLiteral("串口未打开，无法写入"));
    }

    void aSilentDeviceEndsTheCommandWithTheWriteTimeout()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        MainWindow window;
        openPort(window, sim.linkPath());
        std::unique_ptr<QStringList> questions(answerConfirmation(window, true));
        // The simulator stops answering, so the write gets neither an acknowledgement nor a
        // read-back.
        QVERIFY(sim.send(QStringLiteral("silent on")));
        QTest::mouseClick(commandButton(window, QStringLiteral("开始测距")), Qt::LeftButton);
        QTRY_VERIFY(logHas(window, QStringLiteral("写入「开始测距」超时：1 秒内没有收到设备确认或回读")));
        QVERIFY(!logHas(window, QStringLiteral("写入成功：开始测距 = 1")));

        // The master no longer waits: the next command goes out and is confirmed.
        QVERIFY(sim.send(QStringLiteral("silent off")));
        // The second command still goes out, which shows the timed-out write no longer holds the
        // master.
        QTest::mouseClick(commandButton(window, QStringLiteral("停止测距")), Qt::LeftButton);
        QTRY_VERIFY(logHas(window, QStringLiteral("写入成功：停止测距 = 0")));
    }
};

QTEST_MAIN(TestCommandBar)
#include "tst_commandbar.moc"
