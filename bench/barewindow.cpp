// The references of bench_startup: an empty QMainWindow of lmv's size,
// started like lmv and linked against the same Qt libraries; with --text it
// also shows one status line of Chinese and Latin text in lmv's font, the
// least any window of lmv's texts draws (the empty one draws no text and so
// never loads the fonts).
#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QMainWindow>
#include <QSerialPort>
#include <QStatusBar>
#include <QtCharts/QChart>

#include <cstring>

namespace {

// lmv's application font: its preferred family when the platform has it,
// else the platform's general font, at 10 pt.
QFont applicationFont()
{
    const QString preferred = QStringLiteral("Microsoft YaHei");
    QFont font = QFontDatabase().hasFamily(preferred) ? QFont(preferred)
                                                      : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(10);
    return font;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    // Loads the two modules lmv uses besides the widgets, as lmv does at start.
    const QMetaObject *loaded[] = {&QSerialPort::staticMetaObject, &QtCharts::QChart::staticMetaObject};
    Q_UNUSED(loaded)
    QMainWindow window;
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0) {
        QApplication::setFont(applicationFont());
        window.statusBar()->addWidget(new QLabel(QStringLiteral("未找到串口 COM1 9600")));
    }
    window.resize(1120, 720);
    window.show();
    return app.exec();
}
