#pragma once

#include <QHash>
#include <QLabel>
#include <QRawFont>

#include <optional>

// The live value: a label whose text changes with every sample. QLabel lays
// the whole text out anew (shaping included) on every paint; a value is a few
// ASCII characters from a small set, so each character's glyph and advance
// are looked up once and kept, and a new value is drawn as one run of kept
// glyphs. Any other text, or a character the font lacks, is drawn as QLabel
// draws it.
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
        quint32 index = 0;
        qreal advance = 0;
    };
    // The glyph of c in the label's font; none when the font has none.
    std::optional<Glyph> glyph(QChar c);

    QRawFont rawFont;
    QHash<QChar, Glyph> glyphs;
};
