#include "backupset/ExclusionFilePanel.h"

#include <QFileDialog>

std::optional<QStringList> QtExclusionFilePanel::choosePaths(QWidget *parent)
{
    QFileDialog dialog(parent);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedFiles();
}
