#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QWaitCondition>

#include <functional>
#include <memory>
#include <optional>

class Session;

// The account's files that the views read and write: the backup set files
// and their size lists, the deduplicated account's lists, the expand flags,
// the lock details and the schedule archive. One reader and one writer per
// file, over the plain property-list and archive readers.
//
// The rule for every file: a missing file reads as empty; a file that exists
// but cannot be read is traced and read as nothing, and an update that has
// to read it first leaves it as it is (it may hold what the daemon or
// another account wrote).
//
// Set saves can run on a worker (saveLater): one file is written at a time,
// in the order asked; a save still queued is dropped when a newer one for
// the same set arrives; the readers here serve the newest content asked for
// until it is on disk; flush() waits for every save (the shell calls it
// before it ends). The writers and saveLater are called from one thread,
// the one that created this object, which also receives the answers.
class AccountFiles {
public:
    // One file of a set save and what goes into it.
    struct FileWrite {
        QString path;
        QVariant content;
        // A failed write ends the save; otherwise it is traced and the save
        // goes on with the next file.
        bool required = true;
        // content is a QByteArray written as it is, not a property list.
        bool raw = false;
    };
    // How a save ended; failedPath names the file that could not be written
    // (the files after it in the save were left as they were).
    using SaveDone = std::function<void(bool written, const QString &failedPath)>;

    // pathOf gives the path of an application file by number; without one,
    // the signed-in account's application-file table.
    explicit AccountFiles(std::function<QString(int number)> pathOf = {});
    // Writes what is still queued.
    ~AccountFiles();
    AccountFiles(const AccountFiles &) = delete;
    AccountFiles &operator=(const AccountFiles &) = delete;

    QString pathOf(int number) const;
    // The files of code that has no session yet (a view before the shell
    // hands it one); the program's sessions have their own.
    static AccountFiles &unattached();
    // The session's files, else the unattached ones.
    static AccountFiles &of(Session *session);

    // --- Set files (arrays of paths) and their lists (dictionaries: the size
    // lists, the deduplicated account's size and order lists).
    // The texts of the set; empty when missing, nothing when unreadable.
    std::optional<QStringList> readSet(const QString &path) const;
    // The list; empty when missing, nothing when unreadable.
    std::optional<QVariantMap> readList(const QString &path) const;
    // Written now, whole and atomically; an older save of the file still
    // queued is dropped and a running one waited for. False (traced) when
    // the write failed; the previous file then stays.
    bool writeSet(const QString &path, const QStringList &paths);
    bool writeList(const QString &path, const QVariantMap &list);
    // The content a set file or list is written with.
    static QVariant setContent(const QStringList &paths);

    // --- Restore-set size lists (arrays) and one-line texts (the restore
    // destination), read and written as the set files are.
    std::optional<QVariantList> readArray(const QString &path) const;
    bool writeArray(const QString &path, const QVariantList &entries);
    // Empty when missing, nothing when it cannot be read.
    std::optional<QString> readText(const QString &path) const;
    // Whole and atomic, 0644, its folder made when missing.
    bool writeText(const QString &path, const QString &text);
    // Deletes the file and any save of it still queued; false when it stays.
    bool removeFile(const QString &path);

    // Writes the files in order on the worker, each up to three times with
    // retryPauseMs between attempts, stopping at the first required one that
    // fails. A save
    // of the same key still queued is dropped (its done never runs). done
    // runs on this object's thread unless context is gone by then.
    void saveLater(const QString &key, const QList<FileWrite> &writes, QObject *context, SaveDone done,
                   int retryPauseMs = 0);
    // Runs on the worker as each save begins: tests hold a save there to see
    // what queues behind it.
    void setSaveStartHook(std::function<void()> hook);
    // Waits until every queued save is written (or the time-out, -1: none)
    // and delivers the answers due to this thread. False on time-out.
    bool flush(int timeoutMs = -1);
    bool hasPendingSaves() const;

    // --- The expand flags ("IsExpanded", "IsMappedDriveSelectedForBackup").
    // Empty when missing or unreadable.
    QVariantMap expandFlags() const;
    // Sets the given keys and keeps the others; an unreadable file is left
    // as it is (false).
    bool updateExpandFlags(const QVariantMap &changes);

    // --- The lock details ("Default BackupSet", "exclude"...): read only.
    QVariantMap lockDetails() const;

    // --- The application settings file (every account's entry: exclusions,
    // archive cleanup), shared with the settings panes and the daemon.
    QString settingsPath() const;
    // Empty when missing, nothing when unreadable.
    std::optional<QVariantMap> readSettings() const;
    // Whole and atomic; false with the reason when it failed.
    bool writeSettings(const QVariantMap &settings, QString *error = nullptr);

    // --- The computers' states, shared with every member of the group: the
    // account's remembered local backup destination ("LocalBackupPath"), a
    // volume's name that becomes one folder under the mount root. Nothing
    // when missing, empty or unreadable; a value that is not one plain folder
    // name (a path, "..", a control character, not a text) is traced and
    // read as nothing. Every reader of the remembered destination reads it
    // here.
    std::optional<QString> localBackupVolumeName(const QString &userName) const;

    // --- Other dictionary files of the account found by their own path (the
    // daemon's preferences, the deduplication settings, the monitor's
    // preferences): read only; empty when missing, nothing when unreadable.
    std::optional<QVariantMap> readDictionaryFile(const QString &path) const;

    // --- The Time Machine folders of the account's set (an array of paths),
    // shared by the set tree and the advanced settings. Its path is empty
    // without an account or a configured key.
    static QString timeMachineListPath(const QString &userName);
    // Nothing when it is missing or cannot be read (traced, and then never
    // written over).
    std::optional<QStringList> readTimeMachineList(const QString &userName) const;
    bool writeTimeMachineList(const QString &userName, const QStringList &list);

    // --- The scheduler's archive of jobs, at its configured path.
    QString scheduleArchivePath() const;
    std::optional<QVariantList> readScheduleArchive(const QString &path) const;
    bool writeScheduleArchive(const QString &path, const QVariantList &elements);
    // Removes every job of the account (see ScheduleArchive); the number
    // removed, -1 when the archive could not be read or written (it is then
    // left as it was).
    int removeScheduledJobsOfAccount(const QString &path, const QString &account, const QString &consoleUser);

private:
    struct Save {
        QString key;
        QList<FileWrite> writes;
        QPointer<QObject> context;
        SaveDone done;
        // A save asked for with a context answers only while it lives.
        bool hadContext = false;
        int retryPauseMs = 0;
    };
    // The newest content asked for and not yet written.
    std::optional<QVariant> pendingContent(const QString &path) const;
    std::optional<QVariant> readContent(const QString &path) const;
    std::optional<QVariantMap> readDictionary(const QString &path) const;
    bool writeNow(const QString &path, const QVariant &content, QString *error = nullptr);
    // Drops the queued writes of the file and waits for a running one.
    void dropQueuedWrites(const QString &path);
    void runSaves();

    std::function<QString(int)> mPathOf;
    QObject mAnswers;
    mutable QMutex mLock;
    QWaitCondition mChanged;
    QList<Save> mQueued;
    std::optional<Save> mRunning;
    std::function<void()> mSaveStartHook;
    bool mStopping = false;
    std::unique_ptr<QThread> mWorker;
};
