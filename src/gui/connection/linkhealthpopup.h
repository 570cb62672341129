#pragma once

#include <QObject>
#include <QtGlobal>

class LinkHealthMonitor;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class QToolButton;

// The link's health at a glance: a status-bar button with the answer count and the
// timeouts, and a popup with every counter and the round-trip times since the port
// opened, with a reset button.
class LinkHealthPopup : public QObject
{
    Q_OBJECT
public:
    LinkHealthPopup(LinkHealthMonitor *binder, QWidget *window);

    // For the status bar.
    QToolButton *button() const { return statusButton; }
    void retranslate();

private:
    void buildPopup();
    void namePopupTexts();
    QString buttonText(quint64 answers, quint64 requests, quint64 timeouts) const;
    void refresh();
    void showPopup();

    LinkHealthMonitor *binder;
    QToolButton *statusButton;
    QTimer *refreshTimer;
    QFrame *popup = nullptr;
    QLabel *countersLabel = nullptr;
    QLabel *roundTripLabel = nullptr;
    QLabel *titleLabel = nullptr;
    QPushButton *resetButton = nullptr;
};
