#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class LocalOVDatabaseWrapper;
class QThread;

// The fresh drive database of a re-index, "<name>.hcenc" in the drive's
// database folder, written on a thread of its own as the utility's lines
// come: each listed file becomes a row at once, so neither the main thread
// nor memory ever holds the whole listing. Every call returns at once except
// discard(). What is not committed goes with the object.
class DriveIndexRebuild : public QObject {
    Q_OBJECT
public:
    enum class Result { Committed, NotOpened, NotCommitted };

    // Opens the rebuild (an earlier one of that name is removed first).
    DriveIndexRebuild(const QString &folder, const QString &name, QObject *parent = nullptr);
    // Discards what is not committed.
    ~DriveIndexRebuild() override;

    // Complete output lines of the utility; lines that name no file are skipped.
    void addLines(const QString &text);
    // Writes what is still queued, commits and closes; done is called on
    // this object's thread, unless it is gone or discarded by then.
    void commit(std::function<void(Result)> done);
    // Stops the writing, waits for the thread and removes the rebuild's files.
    void discard();

    QString path() const { return mPath; }

    // "/<device><folder>", the folder left out when it is "/".
    static QString folderKeyFor(const QString &mpc, const QString &fname);

private:
    class Writer;

    void endThread();
    void removeFiles() const;

    QString mFolder;
    QString mName;
    QString mPath;
    QThread *mThread = nullptr;
    Writer *mWriter = nullptr;
    std::shared_ptr<std::atomic<bool>> mDiscarded;
    bool mCommitted = false;
};
