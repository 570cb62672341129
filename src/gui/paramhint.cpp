/*
 * ParamHint keeps the line's current Said and saves it across the wait for the last poll.
 * renewWithForm lets the form rewrite the label, then either restores text someone else put there
 * or remakes the message.
 */
#include "gui/paramhint.h"

#include "core/windowtext.h"

#include <QLabel>

ParamHint::ParamHint(QLabel *hintLabel) : QObject(hintLabel), label(hintLabel)
{
    // The label's starting text counts as the form's own, with no message.
    now.shown = label->text();
}

void ParamHint::show(const LiveText &text)
{
    waitingForLastPoll = false;
    say({text, true, {}});
}

// A message is made again as it is shown, so it comes in the current language.
void ParamHint::say(const Said &what)
{
    now = what;
    if (now.hasMessage)
        now.shown = now.message.text();
    label->setText(now.shown);
}

void ParamHint::showWaitForLastPoll()
{
    const Said before = now;
    show(LiveText([] { return WindowText::tr("采集已暂停，等待最后一帧采样应答…"); }));
    // This is saved after show(), because show() overwrites now and clears the wait flag.
    beforeWait = before;
    waitingForLastPoll = true;
}

void ParamHint::endWaitForLastPoll()
{
    if (!waitingForLastPoll)
        return;
    waitingForLastPoll = false;
    say(beforeWait);
}

void ParamHint::renewWithForm(const std::function<void()> &renewForm)
{
    const QString shown = label->text();
    const bool ours = shown == now.shown;
    renewForm();
    if (!ours)
        label->setText(shown);
    else if (now.hasMessage)
        say(now);
    else
        now.shown = label->text();
}
