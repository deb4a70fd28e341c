/*
 * Asks the user for paths with Qt's own file dialog and returns nothing when it is cancelled.
 * choosePaths runs the dialog from makeDialog, which can switch between files and a folder, while
 * chooseFolder takes one folder under the caller's texts.
 */
#include "backupset/ExclusionFilePanel.h"

#include "foundation/config/HCLocalizedString.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>

std::unique_ptr<QFileDialog> QtExclusionFilePanel::makeDialog(QWidget *parent)
{
    auto dialog = std::make_unique<QFileDialog>(parent);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    // The added box needs Qt's own widgets, so this has to be set before layout() is read.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    // The dialog picks either files or one folder; the box switches it.
    auto *folders = new QCheckBox(HCLocalizedString(QStringLiteral("Choose folders")), dialog.get());
    folders->setObjectName(QStringLiteral("chooseFolders"));
    // Rows count from 0, so with 4 rows the box goes into the new row 4, across all columns.
    if (auto *grid = qobject_cast<QGridLayout *>(dialog->layout()))
        grid->addWidget(folders, grid->rowCount(), 0, 1, grid->columnCount());
    QFileDialog *raw = dialog.get();
    // The raw pointer stays valid when the unique_ptr is moved to the caller, and the connection
    // ends with the dialog.
    QObject::connect(folders, &QCheckBox::toggled, raw, [raw](bool chooseFolders) {
        raw->setFileMode(chooseFolders ? QFileDialog::Directory : QFileDialog::ExistingFiles);
        raw->setOption(QFileDialog::ShowDirsOnly, chooseFolders);
    });
    return dialog;
}

std::optional<QStringList> QtExclusionFilePanel::choosePaths(QWidget *parent)
{
    const std::unique_ptr<QFileDialog> dialog = makeDialog(parent);
    if (dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog->selectedFiles();
}

// The default for panels without a folder choice.
std::optional<QString> ExclusionFilePanel::chooseFolder(QWidget *, const FolderChoice &)
{
    return std::nullopt;
}

std::optional<QString> QtExclusionFilePanel::chooseFolder(QWidget *parent, const FolderChoice &choice)
{
    QFileDialog dialog(parent, choice.title, choice.directory);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setLabelText(QFileDialog::FileName, choice.nameLabel);
    dialog.setLabelText(QFileDialog::Accept, choice.prompt);
    // The emptiness test protects first() below.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}
