/*
 * A Keeper object, parented to the label and filtering its events, remembers the LiveText shown
 * through show() and the string it produced. On the label's language change it remakes that text,
 * but only while the label still shows that string; current() answers the same way.
 */
#include "gui/livelabel.h"

#include <QEvent>
#include <QLabel>

namespace livelabel {

namespace {

class Keeper : public QObject
{
public:
    explicit Keeper(QLabel *target) : QObject(target), label(target) { label->installEventFilter(this); }

    void show(const LiveText &text)
    {
        kept = text;
        shown = kept.text();
        label->setText(shown);
    }

    LiveText current() const { return stillShown() ? kept : LiveText::fixed(label->text()); }

protected:
    // The window renews its form texts first, then its children hear of the change.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // If any other text was put on the label since, the remake is skipped, so that text stays.
        if (watched == label && event->type() == QEvent::LanguageChange && stillShown())
            show(kept);
        return false;
    }

private:
    // shown is null until the first show(), so a fresh keeper never counts as showing anything.
    bool stillShown() const { return !shown.isNull() && label->text() == shown; }

    QLabel *label;
    LiveText kept;
    QString shown;
};

Keeper *keeperOf(const QLabel *label)
{
    for (QObject *child : label->children()) {
        if (auto *keeper = dynamic_cast<Keeper *>(child))
            return keeper;
    }
    return nullptr;
}

} // namespace

void show(QLabel *label, const LiveText &text)
{
    Keeper *keeper = keeperOf(label);
    // There is one keeper per label: later calls find it among the label's children.
    if (!keeper)
        keeper = new Keeper(label);
    keeper->show(text);
}

LiveText current(const QLabel *label)
{
    const Keeper *keeper = keeperOf(label);
    return keeper ? keeper->current() : LiveText::fixed(label->text());
}

} // namespace livelabel
