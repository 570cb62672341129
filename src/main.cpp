/*
 * Prepares the application before any window exists: the file-size rule, high-DPI attributes,
 * identity and language. It then builds the main window, fits it to the primary screen, shows it
 * and hands over the arguments.
 */
#include "core/language.h"
#include "core/linefile.h"
#include "gui/appidentity.h"
#include "gui/window/mainwindow.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char *argv[])
{
    LineFile::reportFileSizeLimitAsWriteError();
    // Qt reads these attributes only when QApplication is constructed.
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    appidentity::applyToApplication();
    language::apply(language::preferred());

    MainWindow window;
    if (QScreen *screen = QGuiApplication::primaryScreen())
        appidentity::fitAndCentre(window, screen->availableGeometry());
    window.show();
    // lmv FILE.csv …: the recordings open in the viewer (the desktop entry passes files so).
    window.openRecordings(app.arguments().mid(1));
    return app.exec();
}
