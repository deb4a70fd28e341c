/*
 * Runs a command-line utility over the account and turns its output into rows for the files that
 * match the search key. startSearch claims the run, prepares a folder for the output portions and
 * launches the utility; readOutPut drains that folder during the run, and zarnTaskFinished drains
 * what is left, filters the runner's own text and reports the ending. Both pass lines through
 * searchFileInOutput and rows through reportRows, which adds them to mFileList. The cancel state
 * is checked between portions and between lines, so a long filter stops early.
 */
#include "storage/legacy/RSyncSearchController.h"
#include "storage/operations/UtilityErrorPhrases.h"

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
    : ZarnUtilityOperation(parent)
    , mRootPath(QStringLiteral("/"))
    , mSearchOutput(QLatin1String(""))
{
}

RSyncSearchController::~RSyncSearchController() = default;

void RSyncSearchController::setDelegate(RSyncSearchControllerDelegateProtocol *delegate)
{
    mDelegateObj.set(delegate);
}

QStringList RSyncSearchController::searchArguments() const
{
    User *user = User::sharedUser();
    const QStringList parts = HCUtility::parentFolderAndFilePath(mRootPath);
    // The key is joined straight to the second part: parts "/a" and "b" with key ".txt" end the
    // source in "::halcove/a/b.txt". The five values are filled in by one arg call, so a "%1"
    // inside a name is not expanded again, and value() yields an empty text for a missing part.
    const QString source = QStringLiteral("%1@%2::halcove%3/%4%5")
                               .arg(user->LoggedUserName(), user->ZarnServerIP(), parts.value(0), parts.value(1),
                                    mSearchkey);
    // In rsync's terms -n is a dry run and -r descends into subfolders, so the tree is walked and
    // listed without copying files.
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
    // The new environment replaces the child's whole one, so it starts from a copy of this
    // process's; otherwise variables such as PATH would be lost. Passing the password here keeps
    // it out of the argument list.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("RSYNC_PASSWORD"), User::sharedUser()->LoggedPassword());
    return environment;
}

void RSyncSearchController::startSearch()
{
    // Nothing is reset until beginRun agrees, so a refused start leaves the rows and folder of the
    // running search alone.
    if (!beginRun([this] {
            if (RSyncSearchControllerDelegateProtocol *d = delegate())
                d->searchDidFailWithError(QStringLiteral("A search is already running"), this);
        }))
        return;
    mSearchOutput = QLatin1String("");
    mFileList.clear();

    const QString folder = TextFormat::standardizedPath(HCLocalizedString(QStringLiteral("SearchRefFilePath")));
    // QTemporaryDir does not create missing parents, so the path is made first. It then replaces
    // the XXXXXX with random characters, and assigning the new object removes the folder of the
    // previous run.
    QDir().mkpath(folder);
    mRunFolder = std::make_unique<QTemporaryDir>(folder + QStringLiteral("/search-XXXXXX"));
    mSearchFolderPath = mRunFolder->isValid() ? mRunFolder->path() : folder;

    // A child process takes its environment when it starts, so this has to come before the launch.
    runner()->setProcessEnvironment(savePassword());
    launch(searchArguments(), OVCommandExcecuter::Search, false, mSearchFolderPath);
    if (RSyncSearchControllerDelegateProtocol *d = delegate())
        d->searchDidStart(this);
}

void RSyncSearchController::cancelSearch()
{
    cancel();
}

// Deleting the file keeps the next pass from reporting its rows twice. A closing newline yields
// one empty last entry: "a\nb\n" becomes "a", "b" and "".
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
    // An empty path would make QDir mean the current directory, whose files would then be read and
    // deleted. A runner other than the current one is ignored.
    if (runner != this->runner() || mSearchFolderPath.isEmpty())
        return;
    const QDir folder(mSearchFolderPath);
    // Portions are named by the time they were written: by name is the
    // order the utility wrote them.
    const QStringList names = folder.entryList(QDir::Files, QDir::Name);
    for (const QString &name : names) {
        if (isCancelled())
            return;
        QVariantList rows;
        // A cancel inside the filter drops the rows of this portion; portions reported before it
        // stay with the delegate.
        if (!searchFileInOutput(readDataFromFile(folder.filePath(name)), &rows))
            return;
        reportRows(rows);
    }
}

bool RSyncSearchController::searchFileInOutput(const QStringList &lines, QVariantList *rows) const
{
    // Key ".txt" gives "*.txt", and an empty key gives "*".
    const QString pattern = QStringLiteral("*") + mSearchkey;
    SearchData record;
    for (const QString &line : lines) {
        if (isCancelled())
            return false;
        if (RIDUZAParser::ParseLineStrHandlerColumanOption(line, &record, 9) != RIDUZAParser::Parsed)
            continue;
        const QString path = record.FilePath();
        // Folders are recognised by a trailing slash or type "D" here, and by permissions starting
        // with "d" below. The two fixed names are looked for anywhere in the path, so entries
        // beneath such a folder are left out too.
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
    bool cancelled = false;
    // The runner is compared first, so an outdated one never reaches takeEnding and cannot use up
    // the current run's ending.
    if (runner != this->runner() || !takeEnding(&cancelled))
        return;
    const UtilityRunEnd verdict = runEnd();
    QString error = runner->errorStr();
    QVariantList rows;
    bool failed = cancelled;
    if (!cancelled) {
        // Portions still waiting in the folder come first; the rows they
        // held stay the view's, but a run that did not end soundly, or
        // whose error text names an error, is no complete search.
        readOutPut(runner);
        failed = !verdict.isSound() || error.contains(UtilityErrorPhrases::kUtilityError)
            || error.contains(QLatin1String("error:"), Qt::CaseInsensitive);
        if (!verdict.isSound())
            error = verdict.cause();
        // The added newline keeps the last output line and the first error line from merging into
        // one that could not be parsed.
        if (!failed)
            searchFileInOutput((runner->outStr() + QLatin1Char('\n') + error).split(QLatin1Char('\n')), &rows);
    }
    // The folder goes after the last portions are read but before any ending call, so a search
    // started from such a call does not lose its new folder.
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
    // The delegate has to take fileList() during the finish call, for it is empty afterwards.
    // After a failure or a cancel the rows stay until the next start.
    mFileList.clear();
}
