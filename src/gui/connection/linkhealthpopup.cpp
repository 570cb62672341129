#include "gui/connection/linkhealthpopup.h"

#include "core/modbus/linkhealthmonitor.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Counts change with every request and answer; a person reads them a few times a
// second at most, and each new text costs the button a repaint with text shaping.
constexpr int refreshDelayMs = 200;

QString msText(const std::optional<qint64> &ms)
{
    return ms ? QStringLiteral("%1 ms").arg(*ms) : QStringLiteral("—");
}

} // namespace

LinkHealthPopup::LinkHealthPopup(LinkHealthMonitor *healthBinder, QWidget *window)
    : QObject(window), binder(healthBinder), statusButton(new QToolButton(window)),
      refreshTimer(new QTimer(this))
{
    statusButton->setObjectName(QStringLiteral("btnLinkHealth"));
    statusButton->setAutoRaise(true);
    // Opaque, in the status bar's own colour, so a new count repaints the button
    // alone and not the status bar behind it.
    statusButton->setBackgroundRole(QPalette::Window);
    statusButton->setAutoFillBackground(true);
    connect(statusButton, &QToolButton::clicked, this, &LinkHealthPopup::showPopup);
    refreshTimer->setSingleShot(true);
    refreshTimer->setInterval(refreshDelayMs);
    connect(refreshTimer, &QTimer::timeout, this, &LinkHealthPopup::refresh);
    connect(binder, &LinkHealthMonitor::changed, this, [this] {
        if (!refreshTimer->isActive())
            refreshTimer->start();
    });
    retranslate();
}

// Built when first asked for: most runs never open it.
void LinkHealthPopup::buildPopup()
{
    popup = new QFrame(statusButton->window(), Qt::Popup);
    popup->setObjectName(QStringLiteral("frmLinkHealth"));
    popup->setFrameShape(QFrame::StyledPanel);
    titleLabel = new QLabel(popup);
    countersLabel = new QLabel(popup);
    countersLabel->setObjectName(QStringLiteral("labLinkCounters"));
    roundTripLabel = new QLabel(popup);
    roundTripLabel->setObjectName(QStringLiteral("labLinkRoundTrip"));
    resetButton = new QPushButton(popup);
    resetButton->setObjectName(QStringLiteral("btnLinkHealthReset"));
    auto *layout = new QVBoxLayout(popup);
    layout->addWidget(titleLabel);
    layout->addWidget(countersLabel);
    layout->addWidget(roundTripLabel);
    layout->addWidget(resetButton, 0, Qt::AlignRight);
    connect(resetButton, &QPushButton::clicked, binder, &LinkHealthMonitor::reset);
    connect(resetButton, &QPushButton::clicked, this, &LinkHealthPopup::refresh);
    namePopupTexts();
}

void LinkHealthPopup::namePopupTexts()
{
    titleLabel->setText(tr("<b>链路质量</b>（自串口打开起）"));
    resetButton->setText(tr("清零"));
}

void LinkHealthPopup::retranslate()
{
    if (popup)
        namePopupTexts();
    statusButton->setToolTip(tr("链路质量：单击查看请求、应答、超时、校验错误和往返时间"));
    // Wide enough for large counts and fixed in both directions: a text that changes
    // with every request and answer must not make the window lay itself out again.
    statusButton->setText(buttonText(999999, 999999, 999999));
    statusButton->setFixedSize(statusButton->fontMetrics().horizontalAdvance(statusButton->text()) + 16,
                               statusButton->sizeHint().height());
    refresh();
}

QString LinkHealthPopup::buttonText(quint64 answers, quint64 requests, quint64 timeouts) const
{
    return tr("应答 %1/%2 超时 %3").arg(answers).arg(requests).arg(timeouts);
}

void LinkHealthPopup::refresh()
{
    const LinkHealth &health = binder->health();
    statusButton->setText(buttonText(health.answers(), health.requestsSent(), health.timeouts()));
    if (!popup || !popup->isVisible())
        return;
    countersLabel->setText(tr("请求 %1\n应答 %2\n超时 %3\nCRC 错误 %4\n异常应答 %5\n丢弃字节 %6")
                               .arg(health.requestsSent())
                               .arg(health.answers())
                               .arg(health.timeouts())
                               .arg(health.crcErrors())
                               .arg(health.exceptions())
                               .arg(health.discardedBytes()));
    roundTripLabel->setText(tr("往返时间：最近 %1，中位数 %2，P99 %3（最近 %4 次）")
                                .arg(msText(health.lastRoundTripMs()), msText(health.roundTripP50Ms()),
                                     msText(health.roundTripP99Ms()))
                                .arg(LinkHealth::roundTripWindow));
}

void LinkHealthPopup::showPopup()
{
    if (!popup)
        buildPopup();
    popup->show();
    refresh();
    popup->adjustSize();
    const QPoint below = statusButton->mapToGlobal(QPoint(0, 0));
    popup->move(below.x() + statusButton->width() - popup->width(), below.y() - popup->height());
}
