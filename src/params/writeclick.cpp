// The first steps of writing the modified parameters: the refusals that come
// before anything is prepared.
#include "app/mainwindow.h"

void MainWindow::onBtnWriteParamClicked()
{
    if (!port.isOpen())
        refuse(tr("串口未打开，无法写入"));
    else if (batchWriteBusy())
        refuse(tr("上一批参数还在写入，请等写完再点"));
}
