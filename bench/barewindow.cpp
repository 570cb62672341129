// The reference of bench_startup: an empty QMainWindow of lmv's size, started
// like lmv and linked against the same Qt libraries.
#include <QApplication>
#include <QMainWindow>
#include <QSerialPort>
#include <QtCharts/QChart>

int main(int argc, char *argv[])
{
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    // Loads the two modules lmv uses besides the widgets, as lmv does at start.
    const QMetaObject *loaded[] = {&QSerialPort::staticMetaObject, &QtCharts::QChart::staticMetaObject};
    Q_UNUSED(loaded)
    QMainWindow window;
    window.resize(1120, 720);
    window.show();
    return app.exec();
}
