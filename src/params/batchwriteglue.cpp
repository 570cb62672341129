// The batch write and the baud switch inside the window: their construction
// and what they ask of the port, the link supervision and the curve.
#include "app/mainwindow.h"

#include "params/baudswitch.h"
#include "ui_mainwindow.h"

void MainWindow::setUpBaudSwitch()
{
    baudSwitch = new BaudSwitch(port, ui->cmbBaud, currentBaud, userClosing, messageLog, this);
}
