/*
 * Runs a modal folder dialog and returns the accepted path, or nothing. The choice's test is
 * applied twice: as a row filter while the user browses, and again on the accepted path, since a
 * path can also be typed into the dialog.
 */
#include "sync/SyncFolderPanel.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>

namespace {

class OfferedFolders : public QSortFilterProxyModel {
public:
    explicit OfferedFolders(std::function<bool(const QString &)> test)
        : mTest(std::move(test))
    {
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        // Without a test, or over a model that does not give file paths, the row stays visible.
        if (!files || !mTest)
            return true;
        return mTest(files->filePath(files->index(row, 0, parent)));
    }

private:
    std::function<bool(const QString &)> mTest;
};

} // namespace

std::optional<QString> QtSyncFolderPanel::chooseFolder(QWidget *parent, const Choice &choice)
{
    QFileDialog dialog(parent);
    // The filter needs the dialog's own widgets.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setLabelText(QFileDialog::Accept, choice.prompt);
    dialog.setDirectory(choice.directory);
    // The dialog takes ownership of the proxy, so it is not deleted here.
    dialog.setProxyModel(new OfferedFolders(choice.shouldEnable));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog.selectedFiles().constFirst();
    if (choice.shouldEnable && !choice.shouldEnable(chosen))
        return std::nullopt;
    return chosen;
}
