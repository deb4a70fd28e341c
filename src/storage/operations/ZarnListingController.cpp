#include "storage/operations/ZarnListingController.h"
#include "storage/operations/UtilityErrorPhrases.h"

#include "foundation/config/HCUtilityAccount.h"
#include "foundation/system/HCUtilityParsers.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "storage/sqlcipher/DriveQueryThread.h"
#include "storage/sqlcipher/LocalOVDatabaseWrapper.h"
#include "storage/utility/OVCommandExcecuter.h"
#include "storage/utility/RIDUZAParser.h"
#include "storage/operations/RemoteOperationView.h"
#include "foundation/net/ProxyController.h"
#include "storage/sqlcipher/StorageTrace.h"

#include <algorithm>
#include <array>

namespace {

enum ListingType { DeviceListing = 7, TrashListing = 8, SnapshotListing = 9, BackupListing = 10 };

// The row keys, by record field; a row ends at the first value its line did
// not carry.
const std::array<QString, FileListRows::FieldCount> kRowKeys = {
    QStringLiteral("FileName"),          QStringLiteral("VersionInfo"),          QStringLiteral("FileSize"),
    QStringLiteral("FileType"),          QStringLiteral("FileModificationDate"), QStringLiteral("ThumbnailStatus"),
};

// Looks for a phrase in the text that joining the lines with blanks makes
// (each line break read as a blank), a piece at a time as the lines are read,
// so that the text is neither joined nor read twice.
class JoinedPhraseSearch {
public:
    explicit JoinedPhraseSearch(const QString &phrase) : mPhrase(phrase)
    {
        const qsizetype n = mPhrase.size();
        mSkip.fill(n);
        for (qsizetype i = 0; i + 1 < n; ++i)
            mSkip[mPhrase.at(i).unicode() & 0xff] = n - 1 - i;
    }

    // Reads `text` on to `end`, from where the last call stopped; the same
    // text until restart().
    bool readTo(QStringView text, qsizetype end)
    {
        const qsizetype n = mPhrase.size();
        const char16_t *phrase = reinterpret_cast<const char16_t *>(mPhrase.utf16());
        const char16_t *t = text.utf16();
        while (!mFound && n > 0 && mAt + n <= end) {
            const char16_t last = joined(t[mAt + n - 1]);
            if (last == phrase[n - 1]) {
                qsizetype k = n - 2;
                while (k >= 0 && joined(t[mAt + k]) == phrase[k])
                    --k;
                mFound = k < 0;
            }
            mAt += mSkip[last & 0xff];
        }
        return mFound;
    }

    bool readAll(QStringView text)
    {
        restart();
        return readTo(text, text.size());
    }
    void restart() { mAt = 0; }
    bool found() const { return mFound; }
    qsizetype size() const { return mPhrase.size(); }

private:
    static char16_t joined(char16_t c) { return c == u'\n' ? u' ' : c; }

    QString mPhrase;
    std::array<qsizetype, 256> mSkip{};
    qsizetype mAt = 0;
    bool mFound = false;
};

// The lines of the output and then of the error text, joined by blanks.
QString joinedLines(QStringView output, QStringView errorText)
{
    QString joined;
    joined.reserve(output.size() + 1 + errorText.size());
    joined += output;
    joined += QLatin1Char(' ');
    joined += errorText;
    joined.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return joined;
}

} // namespace

const QString ZarnListingController::kNoDeviceError = QStringLiteral("Invalid device id");

ZarnListingController::ZarnListingController(QObject *parent) : ZarnUtilityOperation(parent) {}

ZarnListingController::~ZarnListingController() = default;

void ZarnListingController::startListing(bool isLocal, Scope scope)
{
    if (!beginRun([this] { endWithFailure(kAlreadyRunningMessage); }))
        return;
    if (isLocal)
        startDriveListing();
    else
        startUtilityListing(scope);
}

bool ZarnListingController::chooseUtilityRequest(Scope scope, int *type, QVariantMap *options) const
{
    const QString proxy = mProxyObject.proxyArgument();
    if (mSnapShotClicked) {
        *type = SnapshotListing;
        *options = {{QStringLiteral("enddate"), HCUtility::convertDateFormatToUnix(mEndDateOfSnapShot)},
                    {QStringLiteral("proxyargument"), proxy},
                    {QStringLiteral("deviceid"), mDeviceId},
                    {QStringLiteral("filepath"), mRootPath}};
        return true;
    }
    *type = BackupListing;
    *options = {{QStringLiteral("proxyargument"), proxy}, {QStringLiteral("filepath"), mRootPath}};
    if (HCUtility::isDedupServer() && scope == Scope::Device) {
        if (mDeviceId.isEmpty())
            return false;
        *type = DeviceListing;
        options->insert(QStringLiteral("deviceid"), mDeviceId);
    } else if (HCUtility::isDedupServer() && scope == Scope::Trash) {
        *type = TrashListing;
        options->insert(QStringLiteral("deviceid"), mDeviceId);
    } else if (!HCUtility::isDedupServer() && User::sharedUser()->isNewDBZarnUser() && scope == Scope::Trash) {
        *type = TrashListing;
    }
    return true;
}

void ZarnListingController::startUtilityListing(Scope scope)
{
    setProxyObjectWithSettingsFile(ProxyController::settingsFilePath());
    int type = 0;
    QVariantMap options;
    const bool haveList = chooseUtilityRequest(scope, &type, &options);
    if (ZarnListingControllerDelegateProtocol *d = delegate())
        d->fileListingDidStart(this);
    if (!haveList) {
        StorageTrace::appInterface(
            QStringLiteral("====bypass , no device id================== ======================"), true);
        // Without a device there is nothing to list; say so instead of
        // leaving the view waiting.
        later([this] { endWithFailure(kNoDeviceError); });
        return;
    }
    launch(OVSupportFileManager::ovFileManager()->getArgumentsForOperationTypeIsRetryWithObjectShouldAddPrivateKeyArg(
               type, false, options, true),
           OVCommandExcecuter::FolderListing);
}

QString ZarnListingController::driveQueryPath(const QString &rootPath, const QString &restoreDeviceId,
                                              bool isDedup)
{
    if (!isDedup || rootPath.isEmpty())
        return rootPath;
    const int slash = rootPath.indexOf(QLatin1Char('/'));
    const QString first = slash < 0 ? rootPath : rootPath.left(slash);
    const QString rest = slash < 0 ? QString() : rootPath.mid(slash);
    if (first == restoreDeviceId)
        return rest.isEmpty() ? restoreDeviceId : restoreDeviceId + rest;
    return restoreDeviceId + QLatin1Char('/') + rootPath;
}

void ZarnListingController::startDriveListing()
{
    QString userName = User::sharedUser()->UserName();
    if (userName.isNull())
        userName = OVSupportFileManager::ovFileManager()->orvaneUserName();
    const bool isDedup = HCUtility::isDedupServer();
    QString folder =
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::LDBLocalRestoreFolder);
    if (isDedup)
        folder = QStringLiteral("%1%2/").arg(folder, mDeviceId);
    const RemoteOperationView *view = remoteOperationViewOf(delegate());
    const QString query = driveQueryPath(mRootPath, view ? view->mRestoreDeviceId() : QString(), isDedup);
    const QVariantMap request{{QStringLiteral("RootPath"), query},
                              {QStringLiteral("LDBFolderPath"), folder},
                              {QStringLiteral("UserName"), userName}};
    DriveQueryThread::start(this, folder, userName,
                            [request](LocalOVDatabaseWrapper &db) { db.fetchChildrenForPath(request); });
    if (ZarnListingControllerDelegateProtocol *d = delegate())
        d->fileListingDidStart(this);
}

// Only a utility run can be stopped; a drive listing runs to its end.
void ZarnListingController::cancelListing()
{
    if (runner()->isRunning())
        cancel();
}

void ZarnListingController::endWithFailure(const QString &error)
{
    if (!takeEnding())
        return;
    if (ZarnListingControllerDelegateProtocol *d = delegate())
        d->fileListingDidFailWithError(error, this);
}

void ZarnListingController::endSuccessfully()
{
    if (!takeEnding())
        return;
    if (ZarnListingControllerDelegateProtocol *d = delegate())
        d->fileListingDidFinishSuccessfully(this);
}

void ZarnListingController::zarnTaskFinished(OVCommandExcecuter *runner)
{
    if (isCancelled()) {
        if (!takeEnding())
            return;
        if (ZarnListingControllerDelegateProtocol *d = delegate())
            d->fileListingDidCancel(this);
        return;
    }
    // A run that did not end soundly listed part of the folder at best: not
    // one of its rows is shown.
    const UtilityRunEnd end = runEnd();
    if (!end.isSound()) {
        // The views act on the device and key phrases wherever they came.
        const QString output = runner->outStr();
        const bool phrase = output.contains(UtilityErrorPhrases::kInvalidDeviceId)
            || output.contains(UtilityErrorPhrases::kEncryptionVerificationFailed);
        endWithFailure(phrase ? joinedLines(output, runner->errorStr()).trimmed() : end.cause());
        return;
    }
    // The listing's own reading: an error text that speaks of an error.
    const QString errorText = runner->errorStr();
    if (HCUtility::isStringContainsKeyString(errorText.toLower(), QStringLiteral("error"))) {
        endWithFailure(errorText);
        return;
    }
    const QString output = runner->outStr();
    parseListingOutput(output, errorText);
}

void ZarnListingController::parseListingOutput(QStringView output, QStringView errorText)
{
    // Rows of an earlier listing keep the folder they were listed in.
    takeUtilityRows();
    mUtilityRowsRoot = mRootPath;
    // Room for values of half the output's characters, so that they are
    // rarely moved as they come: a row's values are a part of its line, and
    // the text grows past the room if they take more. Room for the whole
    // output would be a block the allocator never keeps for reuse, and every
    // listing would start on fresh pages.
    mUtilityRows.reserveText((output.size() + errorText.size()) / 2);
    std::array<JoinedPhraseSearch, 2> phrases = {JoinedPhraseSearch(UtilityErrorPhrases::kInvalidDeviceId),
                                                 JoinedPhraseSearch(UtilityErrorPhrases::kEncryptionVerificationFailed)};
    int contentLines = 0;
    int parsedLines = 0;
    // One pass over each text: the lines parsed straight into the rows, and
    // the phrases looked for in what has been read.
    const auto readLines = [&](QStringView text) {
        for (JoinedPhraseSearch &phrase : phrases)
            phrase.restart();
        for (qsizetype line = 0; line < text.size();) {
            qsizetype lineEnd = text.indexOf(u'\n', line);
            if (lineEnd < 0)
                lineEnd = text.size();
            const QStringView view = text.sliced(line, lineEnd - line);
            line = lineEnd + (lineEnd < text.size() ? 1 : 0);
            for (JoinedPhraseSearch &phrase : phrases)
                phrase.readTo(text, line);
            if (view.trimmed().isEmpty())
                continue;
            ++contentLines;
            if (RIDUZAParser::ParseLineStrHandlerColumanOption(view, &mUtilityRows, 10) != RIDUZAParser::Parsed)
                continue;
            ++parsedLines;
            mUtilityRows.keepLine();
        }
    };
    readLines(output);
    readLines(errorText);
    mUtilityRows.squeeze();

    // The lines are joined with a blank between the output and the error
    // text too: a phrase may span that blank.
    bool phraseFound = false;
    for (JoinedPhraseSearch &phrase : phrases) {
        if (phrase.found()) {
            phraseFound = true;
            break;
        }
        const qsizetype reach = phrase.size() - 1;
        phraseFound = phrase.readAll(joinedLines(output.last(std::min(reach, output.size())),
                                                 errorText.first(std::min(reach, errorText.size()))));
        if (phraseFound)
            break;
    }
    if (phraseFound) {
        endWithFailure(joinedLines(output, errorText));
        return;
    }
    // Output of which not one line could be read is a failure (a network
    // or utility message), not an empty folder.
    if (contentLines > 0 && parsedLines == 0) {
        endWithFailure(joinedLines(output, errorText).trimmed());
        return;
    }
    endSuccessfully();
}

QVariantList ZarnListingController::fileList() const
{
    takeUtilityRows();
    return mFileList;
}

void ZarnListingController::takeUtilityRows() const
{
    if (mUtilityRows.isEmpty())
        return;
    mFileList.reserve(mFileList.size() + mUtilityRows.size());
    FileListRows::Strings strings(mUtilityRows);
    const QString folder = mUtilityRowsRoot + QLatin1Char('/');
    for (qsizetype row = 0; row < mUtilityRows.size(); ++row) {
        QVariantMap map;
        for (int field = 0; field < FileListRows::FieldCount; ++field) {
            const QString value = strings.value(row, FileListRows::Field(field));
            if (value.isNull())
                break;
            map.insert(kRowKeys[size_t(field)], field == FileListRows::Fname ? folder + value : value);
        }
        mFileList.append(map);
    }
    mUtilityRows.clear();
}

void ZarnListingController::queryDidRecieveData(const QVariantList &rows)
{
    mUtilityRows.clear();
    mFileList = rows;
    endSuccessfully();
}

void ZarnListingController::queryFinishedWithOutput(const QVariant &output)
{
    mUtilityRows.clear();
    mFileList = output.toList();
    mListingInProgress = false;
    endSuccessfully();
}

void ZarnListingController::queryFailedWithError(const QString &error)
{
    StorageTrace::appInterface(QStringLiteral("queryFailedWithError %1").arg(error), true);
    mListingInProgress = false;
    if (!takeEnding())
        return;
    if (ZarnListingControllerDelegateProtocol *d = delegate())
        d->fileListingDidFailWithError(this);
}
