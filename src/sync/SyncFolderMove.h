#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// Moves the Cloud Drive folder: a rename, or across volumes a copy that is
// checked before the source goes. A copy takes regular files, folders and
// links (as links, never followed); other special files (a FIFO, a socket, a
// device) are left out and named, as opening one could block the copy for
// good. A failed copy removes what it made, keeping the source.
// start() runs the move on a worker and answers once, on this object's
// thread, with finished().
class SyncFolderMove : public QObject {
    Q_OBJECT
public:
    struct Result {
        bool moved = false;
        // The rename failed for a reason other than another volume.
        bool renameFailed = false;
        // The system's error number and text of the rename, or the copy's
        // own description.
        int errorNumber = 0;
        QString error;
        // The special files a copy left out, by path in the source.
        QStringList skipped;
    };

    explicit SyncFolderMove(QObject *parent = nullptr);
    ~SyncFolderMove() override;

    // Blocking; for the worker.
    static Result move(const QString &source, const QString &destination);

    void start(const QString &source, const QString &destination);
    bool isRunning() const { return mRunning; }

    // The rename system call (returns 0 or an errno value) and the copy of
    // one file: tests put a failing one in place.
    using Rename = std::function<int(const QByteArray &from, const QByteArray &to)>;
    using CopyFile = std::function<bool(const QString &from, const QString &to)>;
    static void setRenameForTests(Rename rename);
    static void setCopyFileForTests(CopyFile copy);

signals:
    void finished(const SyncFolderMove::Result &result);

private:
    bool mRunning = false;
};

Q_DECLARE_METATYPE(SyncFolderMove::Result)
