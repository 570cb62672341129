#pragma once

#include "gui/pathquestion.h"

#include <QObject>

class MessageLog;
class QAction;
class ParamTable;
class ProductConfig;
class QMenu;
class QWidget;
namespace parambackup {
struct Import;
}

// 导出参数 / 导入参数: saves what was last read from the device to a backup
// file, and fills the table from a backup as the user's edits, to be written
// with the normal batch write.
class ParamBackupPanel : public QObject
{
    Q_OBJECT
public:
    ParamBackupPanel(const ProductConfig &product, ParamTable *table, MessageLog *log, QWidget *window);

    void addMenuEntries(QMenu *menu);
    // Gives the menu entries their texts in the current language.
    void nameMenuEntries();
    void setPathAsker(pathquestion::Asker asker) { askPath = std::move(asker); }

    void exportParams();
    void importParams();

private:
    QString suggestedExportPath() const;
    void fillTable(const parambackup::Import &backup, const QString &path);
    void warnOfOtherDeviceValues();

    const ProductConfig &product;
    ParamTable *table;
    MessageLog *log;
    QWidget *window;
    pathquestion::Asker askPath = pathquestion::fileDialog();
    QString lastFolder;
    QAction *exportAction = nullptr;
    QAction *importAction = nullptr;
};
