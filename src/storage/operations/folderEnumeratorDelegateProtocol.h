#pragma once

#include <QString>
#include <QVariant>

class FolderEnumerator;

// What a folder walk tells its delegate. Every call comes from the walking
// thread; a delegate that touches the interface hops to the main thread.
class folderEnumeratorDelegateProtocol {
public:
    virtual ~folderEnumeratorDelegateProtocol() = default;

    virtual void willStartSizeCalculationForFolder(const QString &path) { Q_UNUSED(path); }
    virtual void didEndCalculation() {}
    virtual void didFoundFile(const QString &path) { Q_UNUSED(path); }
    // {path: size} from getFolderSize(), the size as a number from FolderSize().
    virtual void didCalculateSizeofFolder(const QVariant &size) { Q_UNUSED(size); }
    // FolderSize() only: the size, the first path of the list and the walker.
    virtual void didCalculateSizeofFolder(const QVariant &size, const QString &path, FolderEnumerator *enumerator)
    {
        Q_UNUSED(size);
        Q_UNUSED(path);
        Q_UNUSED(enumerator);
    }
    virtual void didEncounterError() {}
};
