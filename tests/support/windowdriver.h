#pragma once

// Drives a real MainWindow the way a user would: by the object names of its
// widgets. For window and end-to-end tests (they link lmvgui).

#include "gui/appidentity.h"
#include "gui/window/mainwindow.h"

#include <QtTest>
#include <QtWidgets>

namespace windowdriver {

template <typename T = QWidget> T *widget(const MainWindow &window, const char *name)
{
    T *found = window.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no widget %s", name);
    return found;
}

inline void click(const MainWindow &window, const char *button)
{
    QTest::mouseClick(widget<QAbstractButton>(window, button), Qt::LeftButton);
}

// Clicks the tab of the page ("tabMain", "tabDebug") in the window's tab bar.
// The debug tab's widgets exist from the first time it is shown.
inline void showTab(const MainWindow &window, const char *page)
{
    auto *tabs = widget<QTabWidget>(window, "tabWidget");
    const int index = tabs->indexOf(widget(window, page));
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
    QCOMPARE(tabs->currentIndex(), index);
}

// Types the port path into the port box and presses 打开串口.
inline void openPort(const MainWindow &window, const QString &path, int baud = 115200)
{
    widget<QComboBox>(window, "cmbBaud")->setCurrentText(QString::number(baud));
    widget<QComboBox>(window, "cmbPort")->setEditText(path);
    click(window, "btnOpen");
}

// Focuses the port box, selects its text and types over it, key by key. The
// window must be shown and active.
inline void typeIntoPortBox(QComboBox *ports, const QString &text)
{
    ports->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), ports);
    QTest::keyClick(ports, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), text);
}

// Log lines that carry this event text (the time stamp and bracket cut off).
inline QStringList events(const MainWindow &window, const QString &text)
{
    QStringList found;
    for (const QString &line : window.logLines()) {
        const int end = line.indexOf(QLatin1String("] "));
        if (end > 0 && line.mid(end + 2) == text)
            found << line;
    }
    return found;
}

inline bool logHas(const MainWindow &window, const QString &text)
{
    return !events(window, text).isEmpty();
}

// Event texts in arrival order, without their time stamps; frame lines are left out.
inline QStringList eventTexts(const MainWindow &window)
{
    QStringList texts;
    for (const QString &line : window.logLines()) {
        const int end = line.indexOf(QLatin1String("] "));
        if (end > 0)
            texts << line.mid(end + 2);
    }
    return texts;
}

// Event texts that begin with this prefix, in arrival order.
inline QStringList eventsStartingWith(const MainWindow &window, const QString &prefix)
{
    return eventTexts(window).filter(
        QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(prefix)));
}

// The permanent status-bar label: the only one that is not the status line.
inline QLabel *connectionLabel(const MainWindow &window)
{
    for (QLabel *label : window.statusBar()->findChildren<QLabel *>()) {
        if (label->objectName() != QLatin1String("labStatus"))
            return label;
    }
    qFatal("no connection label");
    return nullptr;
}

// Puts text into the value cell of the named parameter, as a committed edit.
inline void setValueText(const MainWindow &window, const QString &parameter, const QString &text)
{
    auto *table = widget<QTableWidget>(window, "tblParams");
    for (QTableWidgetItem *item : table->findItems(parameter, Qt::MatchExactly)) {
        if (item->column() == 0)
            table->item(item->row(), 1)->setText(text);
    }
}

} // namespace windowdriver
