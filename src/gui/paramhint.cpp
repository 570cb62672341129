#include "gui/paramhint.h"

#include "core/windowtext.h"

#include <QLabel>

ParamHint::ParamHint(QLabel *hintLabel) : QObject(hintLabel), label(hintLabel), shownText(hintLabel->text())
{
}

void ParamHint::show(const LiveText &text)
{
    waitingForLastPoll = false;
    message = text;
    hasMessage = true;
    shownText = message.text();
    label->setText(shownText);
}

void ParamHint::showWaitForLastPoll()
{
    const Said before{message, hasMessage, label->text()};
    show(LiveText([] { return WindowText::tr("采集已暂停，等待最后一帧采样应答…"); }));
    beforeWait = before;
    waitingForLastPoll = true;
}

void ParamHint::endWaitForLastPoll()
{
    if (!waitingForLastPoll)
        return;
    waitingForLastPoll = false;
    message = beforeWait.message;
    hasMessage = beforeWait.hasMessage;
    shownText = hasMessage ? message.text() : beforeWait.shown;
    label->setText(shownText);
}

void ParamHint::renewWithForm(const std::function<void()> &renewForm)
{
    const QString shown = label->text();
    const bool ownMessage = hasMessage && shown == shownText;
    const bool formText = !hasMessage && shown == shownText;
    renewForm();
    if (ownMessage) {
        shownText = message.text();
        label->setText(shownText);
    } else if (formText) {
        shownText = label->text();
    } else {
        label->setText(shown);
    }
}
