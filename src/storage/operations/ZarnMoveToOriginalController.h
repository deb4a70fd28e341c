#pragma once

#include "storage/operations/ZarnUtilityOperation.h"

#include "foundation/core/DelegatePointer.h"

#include <QStringList>
#include <QVariantMap>

#include <memory>

class UtilityArgumentFile;
class ZarnMoveToOriginalControllerDelegateProtocol;

// Moves items of the account's trash back to where they were deleted from,
// with one utility run over a list file of the paths. The list file is this
// run's own (private folder, unique name) and goes when the run ends.
class ZarnMoveToOriginalController : public ZarnUtilityOperation {
    Q_OBJECT
public:
    static const QString kInvalidPathMessage;

    explicit ZarnMoveToOriginalController(QObject *parent = nullptr);
    ~ZarnMoveToOriginalController() override;

    // Not owned; a deleted QObject delegate is not called.
    void setDelegate(ZarnMoveToOriginalControllerDelegateProtocol *delegate);
    ZarnMoveToOriginalControllerDelegateProtocol *delegate() const { return mDelegateObj.get(); }
    void setFilesArray(const QStringList &paths) { mFilesArray = paths; }
    QStringList mFilesArrayValue() const { return mFilesArray; }

    // A path with a line break or NUL fails the request before the list is
    // written.
    void moveFilesToOriginalLocation();
    void zarnTaskFinished(OVCommandExcecuter *runner) override;

    // The result of an output: the entries, or the failure text (null when
    // the output is a success).
    static QVariantMap parseOutput(const QString &output, const QString &errorText, QString *failure);
    // The list file of the run under way; empty between runs.
    QString listFilePath() const;

private:
    void fail(const QString &message);

    DelegatePointer<ZarnMoveToOriginalControllerDelegateProtocol> mDelegateObj;
    QStringList mFilesArray;
    std::unique_ptr<UtilityArgumentFile> mListFile;
};
