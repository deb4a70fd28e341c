#pragma once

#include <QString>

class OVRenameController;

// The restore view's side of OVRenameController. For each rename started:
// renameDidStart, the per-item calls, exactly one outcome (finished, one of
// the two failures, or cancelled) and then renameDiDFinish, on the thread
// that started it.
class OVRenameControllerDelegate {
public:
    virtual ~OVRenameControllerDelegate() = default;

    virtual void renameDidStart(OVRenameController *controller) { Q_UNUSED(controller); }
    virtual void renameDidReceiveDataNewPath(const QString &oldPath, const QString &newPath)
    {
        Q_UNUSED(oldPath);
        Q_UNUSED(newPath);
    }
    virtual void renameDidReceiveErrorsForOldPathToNewPathForObj(const QString &error, const QString &oldPath,
                                                                 const QString &newPath, OVRenameController *controller)
    {
        Q_UNUSED(error);
        Q_UNUSED(oldPath);
        Q_UNUSED(newPath);
        Q_UNUSED(controller);
    }
    // The result lines named a failure (or the request was refused).
    virtual void renameDidFailWithError(const QString &error, OVRenameController *controller)
    {
        Q_UNUSED(error);
        Q_UNUSED(controller);
    }
    // The utility reported an error; firstLine is the first line of the list
    // ("--O=" and the first original path).
    virtual void renameDidFailWithError(const QString &error, OVRenameController *controller, const QString &firstLine)
    {
        Q_UNUSED(error);
        Q_UNUSED(controller);
        Q_UNUSED(firstLine);
    }
    virtual void renameDidFinishSuccessfully(OVRenameController *controller) { Q_UNUSED(controller); }
    virtual void renameDidCancel(OVRenameController *controller) { Q_UNUSED(controller); }
    // Always, last.
    virtual void renameDiDFinish(OVRenameController *controller) { Q_UNUSED(controller); }
};
