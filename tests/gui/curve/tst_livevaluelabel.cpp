/*
 * Checks that LiveValueLabel renders exactly like a QLabel with the same text, font, alignment and
 * size, by grabbing both widgets into images and comparing them. Each case first draws a different
 * value on the live label, so anything kept from an earlier paint would show as a difference. A
 * second test changes the colour through a style sheet and the font on both labels, and checks
 * that the next paint follows.
 */
#include "gui/curve/livevaluelabel.h"

#include <QImage>
#include <QTest>

// The live value looks as a plain label with the same text, font and
// alignment would, whatever values came before.
class TestLiveValueLabel : public QObject
{
    Q_OBJECT

    static QImage drawn(QLabel &label, const QString &text)
    {
        label.setText(text);
        // Renders the widget offscreen into a pixmap, so the comparison needs no shown window.
        return label.grab().toImage();
    }

    static void setUp(QLabel &label, Qt::Alignment alignment)
    {
        QFont font = label.font();
        font.setPointSize(28);
        font.setWeight(QFont::Bold);
        label.setFont(font);
        label.setAlignment(alignment);
        label.setFixedSize(220, 50);
        // A filled background makes the grabbed images include it, so both compare pixel for
        // pixel.
        label.setAutoFillBackground(true);
    }

private slots:
    void looksLikeAPlainLabel_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("alignment");
        QTest::newRow("value") << QStringLiteral("12.3456") << int(Qt::AlignRight | Qt::AlignVCenter);
        QTest::newRow("negative") << QStringLiteral("-0.0071") << int(Qt::AlignRight | Qt::AlignVCenter);
        QTest::newRow("no value") << QStringLiteral("--") << int(Qt::AlignRight | Qt::AlignVCenter);
        QTest::newRow("centred") << QStringLiteral("4294967295") << int(Qt::AlignCenter);
        QTest::newRow("not ASCII") << QStringLiteral("超量程") << int(Qt::AlignRight | Qt::AlignVCenter);
    }
    void looksLikeAPlainLabel()
    {
        QFETCH(QString, text);
        QFETCH(int, alignment);
        QLabel plain;
        LiveValueLabel live;
        setUp(plain, Qt::Alignment(alignment));
        setUp(live, Qt::Alignment(alignment));
        // An earlier, different value is painted first; the next image must not differ from a
        // fresh plain label's.
        drawn(live, QStringLiteral("98.7654")); // characters kept from an earlier value
        QCOMPARE(drawn(live, text), drawn(plain, text));
    }

    // A greyed value (style sheet) and a new font show in the next paint.
    void followsColourAndFont()
    {
        QLabel plain;
        LiveValueLabel live;
        setUp(plain, Qt::AlignRight | Qt::AlignVCenter);
        setUp(live, Qt::AlignRight | Qt::AlignVCenter);
        drawn(live, QStringLiteral("1.25"));
        // Both labels get the same grey style sheet and 20 pt font before the next paint.
        for (QLabel *label : {static_cast<QLabel *>(&plain), static_cast<QLabel *>(&live)}) {
            label->setStyleSheet(QStringLiteral("color:#9e9e9e;"));
            QFont font = label->font();
            font.setPointSize(20);
            label->setFont(font);
        }
        QCOMPARE(drawn(live, QStringLiteral("1.25")), drawn(plain, QStringLiteral("1.25")));
    }
};

QTEST_MAIN(TestLiveValueLabel)
#include "tst_livevaluelabel.moc"
