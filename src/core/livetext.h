#pragma once

#include <QMetaType>
#include <QString>

#include <functional>

// A text for the screen kept as the way to make it, so that it can be shown
// again in another interface language: the function calls tr() and fills in
// its arguments each time. A text in no language (a path, a system message)
// can be kept as it is.
class LiveText
{
public:
    LiveText() = default;
    explicit LiveText(std::function<QString()> render) : renderer(std::move(render)) {}
    static LiveText fixed(const QString &text)
    {
        return LiveText([text] { return text; });
    }

    // The text in the current interface language.
    QString text() const { return renderer ? renderer() : QString(); }

    // For queued signals and QVariant, which then converts it to its text.
    static void registerMetaType();

private:
    std::function<QString()> renderer;
};

Q_DECLARE_METATYPE(LiveText)
