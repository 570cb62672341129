#pragma once

#include <QHash>
#include <QLabel>
#include <QStaticText>

// The live value: a label whose text changes with every sample. QLabel lays
// the whole text out anew (shaping included) on every paint; a value is a few
// ASCII characters from a small set, so each character is laid out once and
// kept, and a new value only places the kept characters side by side. Any
// other text is drawn as QLabel draws it.
class LiveValueLabel : public QLabel
{
    Q_OBJECT
public:
    explicit LiveValueLabel(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Glyph
    {
        QStaticText text;
        qreal advance = 0;
    };
    const Glyph &glyph(QChar c);

    QHash<QChar, Glyph> glyphs;
};
