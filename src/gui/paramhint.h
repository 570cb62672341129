#pragma once

#include "core/livetext.h"

#include <QObject>
#include <functional>

class QLabel;

// The line under the parameter table, with one owner: every message about
// reading, editing and writing parameters, the wait for the last poll before
// a write, and the quick log's notes go through here. A message is kept as
// the way to make it, so it follows a change of the interface language.
class ParamHint : public QObject
{
public:
    explicit ParamHint(QLabel *label);

    void show(const LiveText &text);
    // Sampling waits for its last answer before a write; when the turn then
    // starts without a message of its own, the line says again what it said before.
    void showWaitForLastPoll();
    void endWaitForLastPoll();
    // The form's texts are set again in the new language, which puts the
    // form's first text back on the label: the line keeps its message, in
    // the new language, or a text someone else put there as it is.
    void renewWithForm(const std::function<void()> &renewForm);

private:
    // A message shown here, or the form's own text (no message), and the
    // text it put on the label: any other was put there by someone else.
    struct Said
    {
        LiveText message;
        bool hasMessage = false;
        QString shown;
    };

    void say(const Said &what);

    QLabel *label;
    Said now;
    // What the line said before the wait for the last poll, while it waits.
    Said beforeWait;
    bool waitingForLastPoll = false;
};
