#include "storage/legacy/RSyncSearchController.h"

#include "storage/utility/OVCommandExcecuter.h"
#include "storage/utility/RIDUZAParser.h"
#include "storage/legacy/RSyncSearchControllerDelegateProtocol.h"
#include "storage/utility/SearchData.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/system/HCUtilityParsers.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/core/TextFormat.h"
#include "foundation/config/User.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

RSyncSearchController::RSyncSearchController(QObject *parent)
    : QObject(parent)
    , mCommandExe(new OVCommandExcecuter(this))
    , mRootPath(QStringLiteral("/"))
    , mSearchOutput(QLatin1String(""))
{
}

RSyncSearchController::~RSyncSearchController()
{
    mCommandExe->setDelegate(nullptr);
    if (mCommandExe->isRunning())
        mCommandExe->stopProcess();
}

void RSyncSearchController::setDelegate(RSyncSearchControllerDelegateProtocol *delegate)
{
    mDelegateObj.set(delegate);
}

QStringList RSyncSearchController::searchArguments() const
{
    User *user = User::sharedUser();
    const QStringList parts = HCUtility::parentFolderAndFilePath(mRootPath);
    const QString source = QStringLiteral("%1@%2::halcove%3/%4%5")
                               .arg(user->LoggedUserName(), user->ZarnServerIP(), parts.value(0), parts.value(1),
                                    mSearchkey);
    return {QStringLiteral("-n"),
            QStringLiteral("-r"),
            QStringLiteral("-v"),
            QStringLiteral("-t"),
            QStringLiteral("--timeout=90"),
            QStringLiteral("--port=65368"),
            QStringLiteral("--progress"),
            QStringLiteral("--block-size=30720"),
            source,
            QStringLiteral("--xml-output")};
}

QProcessEnvironment RSyncSearchController::savePassword()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("RSYNC_PASSWORD"), User::sharedUser()->LoggedPassword());
    return environment;
}

void RSyncSearchController::startSearch()
{
    if (_isRunning) {
        // The runner serves one command at a time; this start ends at once.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (RSyncSearchControllerDelegateProtocol *d = delegate())
                    d->searchDidFailWithError(QStringLiteral("A search is already running"), this);
            },
            Qt::QueuedConnection);
        return;
    }
    mSearchOutput = QLatin1String("");
    mSearchWasCancelled = false;
    mFileList.clear();

    const QString folder = TextFormat::standardizedPath(HCLocalizedString(QStringLiteral("SearchRefFilePath")));
    QDir().mkpath(folder);
    mRunFolder = std::make_unique<QTemporaryDir>(folder + QStringLiteral("/search-XXXXXX"));
    mSearchFolderPath = mRunFolder->isValid() ? mRunFolder->path() : folder;

    mCommandExe->setCommandString(mOVSExecutorPath);
    mCommandExe->setCommandArguments(searchArguments());
    mCommandExe->setProcessEnvironment(savePassword());
    mCommandExe->setDelegate(this);
    _isRunning = true;
    mCommandExe->performAsynchronousExecutionForWriteOutPutAt(OVCommandExcecuter::Search, mSearchFolderPath);
    if (RSyncSearchControllerDelegateProtocol *d = delegate())
        d->searchDidStart(this);
}

void RSyncSearchController::cancelSearch()
{
    if (!_isRunning)
        return;
    mSearchWasCancelled = true;
    if (mCommandExe->isRunning())
        mCommandExe->stopProcess();
}

QStringList RSyncSearchController::readDataFromFile(const QString &path)
{
    QFile file(path);
    QStringList lines;
    if (file.open(QIODevice::ReadOnly))
        lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    file.close();
    QFile::remove(path);
    return lines;
}

void RSyncSearchController::readOutPut(OVCommandExcecuter *runner)
{
    if (runner != mCommandExe || mSearchFolderPath.isEmpty())
        return;
    const QDir folder(mSearchFolderPath);
    // Portions are named by the time they were written: by name is the
    // order the utility wrote them.
    const QStringList names = folder.entryList(QDir::Files, QDir::Name);
    for (const QString &name : names) {
        if (mSearchWasCancelled)
            return;
        QVariantList rows;
        if (!searchFileInOutput(readDataFromFile(folder.filePath(name)), &rows))
            return;
        reportRows(rows);
    }
}

bool RSyncSearchController::searchFileInOutput(const QStringList &lines, QVariantList *rows) const
{
    const QString pattern = QStringLiteral("*") + mSearchkey;
    SearchData record;
    for (const QString &line : lines) {
        if (mSearchWasCancelled)
            return false;
        if (RIDUZAParser::ParseLineStrHandlerColumanOption(line, &record, 9) != RIDUZAParser::Parsed)
            continue;
        const QString path = record.FilePath();
        if (path.isEmpty() || path == QLatin1String(".") || path.endsWith(QLatin1Char('/'))
            || record.resType() == QLatin1String("D")
            || path.contains(QLatin1String("backup_restore_logs_do_not_delete"))
            || path.contains(QLatin1String("filelist_final.ldb")))
            continue;
        if (!TextExtensions::isStringMatchesExpression(path, pattern)
            || record.Permissions().startsWith(QLatin1Char('d')))
            continue;
        rows->append(QVariantMap{{QStringLiteral("FileName"), path},
                                 {QStringLiteral("FileSize"), record.FileSize().trimmed()},
                                 {QStringLiteral("FileModificationDate"), record.ModifiedTime()}});
    }
    return true;
}

void RSyncSearchController::reportRows(const QVariantList &rows)
{
    mFileList += rows;
    if (RSyncSearchControllerDelegateProtocol *d = delegate())
        d->searchDidReceiveDataWithObject(rows, this);
}

void RSyncSearchController::zarnTaskFinished(OVCommandExcecuter *runner)
{
    if (runner != mCommandExe || !_isRunning)
        return;
    _isRunning = false;
    const bool cancelled = mSearchWasCancelled;
    const QString error = runner->errorStr();
    QVariantList rows;
    bool failed = cancelled;
    if (!cancelled) {
        // Portions still waiting in the folder come first.
        readOutPut(runner);
        failed = error.contains(QLatin1String("ovzarn error:")) || error.contains(QLatin1String("error:"), Qt::CaseInsensitive)
            || runner->didCrash() || error.startsWith(QLatin1String("Could not start the transfer utility"));
        if (!failed)
            searchFileInOutput((runner->outStr() + QLatin1Char('\n') + error).split(QLatin1Char('\n')), &rows);
    }
    mRunFolder.reset();
    RSyncSearchControllerDelegateProtocol *d = delegate();
    if (cancelled) {
        if (d)
            d->searchDidCancel(this);
        return;
    }
    if (failed) {
        if (d)
            d->searchDidFailWithError(error, this);
        return;
    }
    reportRows(rows);
    if (d)
        d->searchDidFinishSuccessfully(this);
    mFileList.clear();
}
