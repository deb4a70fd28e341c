/*
 * Writes the utility's listing into a new database on a separate thread, so the caller does not
 * wait for parsing or disk. The public methods queue calls to a Writer, which runs them in the
 * order they were posted: open, each block of lines, then the commit. The commit's result is
 * posted back to the rebuild's own thread. An atomic flag shared by both sides lets discard() cut
 * queued work short, and endThread() joins the thread before anything is deleted.
 */
#include "storage/operations/DriveIndexRebuild.h"

#include "storage/sqlcipher/LocalOVDatabaseWrapper.h"
#include "storage/utility/FileTransferData.h"
#include "storage/utility/RIDUZAParser.h"

#include <QFile>
#include <QSet>
#include <QStringView>
#include <QThread>
#include <QVariantList>
#include <QVariantMap>

namespace {

constexpr int kShortestRecordLine = 23;

} // namespace

// Lives on the rebuild's thread; the only user of the database connection.
class DriveIndexRebuild::Writer : public QObject {
public:
    Writer(const QString &folder, const QString &name, std::shared_ptr<std::atomic<bool>> discarded)
        : mFolder(folder), mName(name), mDiscarded(std::move(discarded))
    {
    }
    // Reached with an open database only when commit() did not run.
    ~Writer() override
    {
        if (mDatabase)
            mDatabase->closeDatabase();
    }

    // A failure to open is not reported here. It leaves mDatabase null, which makes add() drop its
    // text and commit() answer NotOpened.
    void open()
    {
        mDatabase = std::make_unique<LocalOVDatabaseWrapper>();
        mDatabase->setIsCalledFromReindexing(true);
        if (mDatabase->initializeDatabaseAtPathMainDBNameListingCGIError(mFolder, mName, 1, nullptr))
            mDatabase->initializeReIndex();
        if (!mDatabase->dataBaseHandle())
            mDatabase.reset();
    }

    // With files /a/1, /a/2, /d/3 and /a/4 of device PC there are three writes: two rows for
    // /PC/a, one for /PC/d, then one more for /PC/a. The lines are views into text, which must
    // outlive the loop.
    void add(const QString &text)
    {
        if (!mDatabase)
            return;
        // Rows of one folder that come together are written together.
        QString key;
        QVariantList rows;
        const QList<QStringView> lines = QStringView(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (QStringView line : lines) {
            // Rows gathered so far are dropped too; the files they would go into are about to be
            // removed.
            if (mDiscarded->load())
                return;
            if (line.size() < kShortestRecordLine)
                continue;
            FileTransferData record;
            if (RIDUZAParser::ParseLineStrHandlerColumanOption(line, &record, 0) != RIDUZAParser::Parsed)
                continue;
            const QString fname = record.fname();
            if (fname.isEmpty() || fname == QLatin1String("(null)"))
                continue;
            const QString folder = folderKeyFor(record.mpc(), fname);
            if (folder != key) {
                // At the first record key and rows are both empty, and write() returns at once.
                write(key, rows);
                key = folder;
            }
            // Only the last part of the name is stored, "b.txt" for "/a/b.txt"; the rest is in the
            // folder the rows are written under.
            rows.append(QVariantMap{{QStringLiteral("VersionNumber"), record.file_ver()},
                                    {QStringLiteral("FileSize"), record.size()},
                                    {QStringLiteral("FilePath"), fname.section(QLatin1Char('/'), -1)},
                                    {QStringLiteral("FileModificationTime"), record.mod_time()},
                                    {QStringLiteral("folderID"), record.folder_id()},
                                    {QStringLiteral("mpcName"), record.mpc()},
                                    {QStringLiteral("encFilename"), record.enc_name()}});
        }
        // The last folder has no successor to trigger its write. Batches do not carry over to the
        // next call.
        write(key, rows);
    }

    Result commit()
    {
        if (!mDatabase)
            return Result::NotOpened;
        const bool committed = mDatabase->commitTransaction();
        // Closed before the result is returned, so the owner renames a file that this connection
        // no longer holds open.
        mDatabase->closeDatabase();
        mDatabase.reset();
        return committed ? Result::Committed : Result::NotCommitted;
    }

private:
    // Empties rows, so the caller can begin the next batch in the same list.
    void write(const QString &folder, QVariantList &rows)
    {
        if (rows.isEmpty())
            return;
        // mFolders lasts as long as the writer, so a folder that turns up again in a later block
        // gets no second folder row.
        if (!mFolders.contains(folder)) {
            mDatabase->addFolderToDatabase(QVariantMap{{QStringLiteral("FilePath"), folder},
                                                       {QStringLiteral("FileModificationTime"), QString(QLatin1String(""))},
                                                       {QStringLiteral("FileSize"), QStringLiteral("1024")}});
            mFolders.insert(folder);
        }
        mDatabase->addFilesToDatabaseWithParent(rows, folder);
        rows.clear();
    }

    QString mFolder;
    QString mName;
    std::shared_ptr<std::atomic<bool>> mDiscarded;
    std::unique_ptr<LocalOVDatabaseWrapper> mDatabase;
    QSet<QString> mFolders;
};

DriveIndexRebuild::DriveIndexRebuild(const QString &folder, const QString &name, QObject *parent)
    : QObject(parent)
    , mFolder(folder)
    , mName(name)
    , mPath(folder + (folder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + name
            + QStringLiteral(".hcenc"))
    , mDiscarded(std::make_shared<std::atomic<bool>>(false))
{
    // A rebuild left by an earlier run must not mix with this one.
    removeFiles();
    mThread = new QThread;
    // Created without a parent, because Qt does not move an object that has one to another thread.
    mWriter = new Writer(folder, name, mDiscarded);
    mWriter->moveToThread(mThread);
    mThread->start();
    QMetaObject::invokeMethod(mWriter, [writer = mWriter] { writer->open(); }, Qt::QueuedConnection);
}

// A rebuild that was not committed takes its files with it.
DriveIndexRebuild::~DriveIndexRebuild()
{
    if (mCommitted)
        endThread();
    else
        discard();
}

void DriveIndexRebuild::addLines(const QString &text)
{
    if (!mWriter || text.isEmpty())
        return;
    QMetaObject::invokeMethod(mWriter, [writer = mWriter, text] { writer->add(text); }, Qt::QueuedConnection);
}

// Queued behind the blocks already added, so it covers them all. done runs on this object's
// thread, and not at all if the rebuild is discarded or destroyed first. The writer's use of this
// is valid because the destructor waits for the thread.
void DriveIndexRebuild::commit(std::function<void(Result)> done)
{
    if (!mWriter)
        return;
    QMetaObject::invokeMethod(
        mWriter,
        [this, writer = mWriter, discarded = mDiscarded, done = std::move(done)] {
            const Result result = writer->commit();
            // Posted to this object: dropped if it goes before it is delivered.
            QMetaObject::invokeMethod(
                this,
                [this, result, discarded, done] {
                    // discard() may have come after the commit but before this delivery.
                    if (discarded->load())
                        return;
                    // Set before done, which may destroy this object: with the flag unset the
                    // destructor would remove the files. For the same reason nothing follows done.
                    mCommitted = result == Result::Committed;
                    done(result);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void DriveIndexRebuild::discard()
{
    // The flag goes first, so a long block stops at its next line and the wait is short. The files
    // go last, once the connection is closed. A second call finds no thread and only removes
    // files.
    mDiscarded->store(true);
    endThread();
    removeFiles();
}

void DriveIndexRebuild::endThread()
{
    if (!mThread)
        return;
    mThread->quit();
    mThread->wait();
    // Deleted here, with the calls still queued for it.
    delete mWriter;
    delete mThread;
    mWriter = nullptr;
    mThread = nullptr;
}

void DriveIndexRebuild::removeFiles() const
{
    QFile::remove(mPath);
    QFile::remove(mPath + QStringLiteral("-wal"));
    QFile::remove(mPath + QStringLiteral("-shm"));
    QFile::remove(mPath + QStringLiteral("-journal"));
}

// For device PC, "/docs/a.txt" gives "/PC/docs", while "/a.txt" and "a.txt" both give "/PC".
QString DriveIndexRebuild::folderKeyFor(const QString &mpc, const QString &fname)
{
    const int slash = fname.lastIndexOf(QLatin1Char('/'));
    QString folder = slash > 0 ? fname.left(slash) : QStringLiteral("/");
    if (folder == QLatin1String("/"))
        folder = QLatin1String("");
    // The two-argument arg() fills both places in one pass, so a "%2" inside the device name stays
    // as it is.
    return QStringLiteral("/%1%2").arg(mpc, folder);
}
