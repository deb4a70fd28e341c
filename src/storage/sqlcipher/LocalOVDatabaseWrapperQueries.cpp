// Browsing, search, properties and rebuild writes of the drive database.
#include "storage/sqlcipher/LocalOVDatabaseWrapper.h"

#include "foundation/config/HCUtilityAccount.h"
#include "storage/sqlcipher/LocalDBQueryDelegate.h"
#include "storage/sqlcipher/LocalDatabaseSupport.h"
#include "storage/sqlcipher/StorageTrace.h"

#include <QFileInfo>

using namespace LocalDatabaseSupport;

namespace {

const QString kUnopenedDatabase = QStringLiteral("unable to open database");
// Begins with AND, so it can only follow an existing condition, and it names hcfile in full, so
// the statement must not alias that table. A row whose date is NULL is dropped too, because the
// comparison then yields NULL.
const QString kNotZeroDate = QStringLiteral(" AND hcfile.FILE_LMD <> '0000/00/00 00:00:00'");
// The column order is a contract with storedNameRows, which reads the values by index. The text
// ends in "where", so a caller must append at least one condition.
const QString kStoredNameHead = QStringLiteral(
    "SELECT hcfile.MPC,hcfile.FOLDER_ID, hcfile.FILE_SIZE, hcfile.FILE_LMD, hcfile.FILE_OR_FOLDER ,hcfile.ENC_NAME from "
    "hcfile where ");

// The stored names of a folder and everything below it start with
// "'<path>/". Bound to a subtree condition, exactPrefix(..., ":subtree",
// ":prefix"): the LIKE pattern ("_" and "%" in the path match only
// themselves) and the prefix.
QString subtreePrefix(const QString &path)
{
    // The closing slash keeps a sibling with a longer name out of the subtree: "docs" becomes
    // "'/docs/", which does not match "'/docs2/'". An empty path becomes "'/", the start of every
    // stored folder name.
    const QString base = path.endsWith(u'/') ? path : path + u'/';
    return u'\'' + (base.startsWith(u'/') ? base : u'/' + base);
}

// The values go by position, and SQLite numbers named parameters in the order they first appear.
// This list therefore fits statements that name the pattern before the prefix, with any further
// parameters after both.
QVariantList subtreeArguments(const QString &path)
{
    const QString prefix = subtreePrefix(path);
    return {likePrefix(prefix), prefix};
}

// Gives the subtree condition for one column under fixed parameter names, so subtreeArguments can
// supply its values whichever column is tested.
QString subtreeOf(const char *column)
{
    return exactPrefix(column, ":subtree", ":prefix");
}

// A folder's row by its exact name, bound to ":folder".
const QString kFolderId = QStringLiteral("(SELECT DIRID FROM hcfolder WHERE ") + exactName("NAME", ":folder") + u')';

// "?first,?first+1,..." for count values: a list that can be named twice.
QString numberedPlaceholders(qsizetype first, qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << u'?' + QString::number(first + i);
    return marks.join(u',');
}

// Cuts the last component: "/a/b" gives "/a", while "/a" and a bare "a" both give "/". Repeated
// calls therefore always end at "/", which the ancestor loop in addFolderToDatabase relies on. A
// trailing slash counts as an empty last component, so "/a/" gives "/a".
QString parentOf(const QString &path)
{
    const int slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// Takes what follows the last slash and puts it in the stored form: "/docs/a.txt" gives "'a.txt'".
// Without a slash lastIndexOf returns -1, so the whole text is used.
QString quotedName(const QString &path)
{
    return u'\'' + path.mid(path.lastIndexOf(u'/') + 1) + u'\'';
}

// Counts slashes, so "/a" is 1 and "/a/b" is 2, in line with level 0 of the root row. A trailing
// slash would add one level.
int depthOf(const QString &path)
{
    return int(path.split(u'/').size()) - 1;
}

} // namespace

// Looks the delegate up at the moment of the answer, so a result is silently dropped when the
// delegate is already gone.
void LocalOVDatabaseWrapper::finish(const QVariant &output)
{
    if (LocalDBQueryDelegate *d = delegate())
        d->queryFinishedWithOutput(output);
}

void LocalOVDatabaseWrapper::fail(const QString &message)
{
    if (LocalDBQueryDelegate *d = delegate())
        d->queryFailedWithError(message);
}

// ------------------------------------------------------------------ listing

void LocalOVDatabaseWrapper::fetchChildrenForPath(const QVariantMap &request)
{
    // This listing opens a connection of its own from the request and leaves mDatabase untouched.
    // The folder and user name are joined without a separator, so the folder has to end with a
    // slash.
    const QString folder = request.value(QStringLiteral("LDBFolderPath")).toString();
    if (!folder.isEmpty() && HCUtility::isDedupServer()) {
        const QStringList parts = folder.split(u'/');
        // Checks the component between the last two slashes. "/x/dev/" splits into "", "x", "dev",
        // "" and passes on "dev"; "/x//" has an empty text there and is answered with a null value
        // instead of an error.
        if (parts.size() < 2 || parts.at(parts.size() - 2).isEmpty()) {
            finish(QVariant());
            return;
        }
    }
    // The file's existence is tested before open, so a missing master is reported as a failure
    // without an attempt to open it.
    SqlCipherDatabase db(folder + request.value(QStringLiteral("UserName")).toString() + QStringLiteral(".hcenc"));
    if (!QFileInfo::exists(db.databasePath()) || !db.open() || !db.goodConnection()) {
        fail(kUnopenedDatabase);
        traceError(QStringLiteral("DB Error fetchChildrenForPath %@ code %d"), &db);
        return;
    }
    // Trailing slashes are removed and exactly one is put back, so "docs" and "docs/" both give
    // the prefix "'/docs/", and "/" gives "'/". A leading slash is added here as well, so a named
    // root is expected without one.
    QString root = request.value(QStringLiteral("RootPath")).toString();
    while (root.endsWith(u'/'))
        root.chop(1);
    const QString prefix = root.isEmpty() ? QStringLiteral("'/") : QStringLiteral("'/") + root + u'/';
    // Two patterns select a single level. For "docs", "'/docs/a/'" fits the first; "'/docs/a/b/'"
    // fits both and is excluded by the second; "'/docs/'" fits neither, so the folder does not
    // list itself. LIKE ignores ASCII case, hence the additional binary comparison of the prefix.
    const QString base = likeEscaped(prefix);
    QVariantList output;
    // The folders one level below, whose leading path is the root's exactly.
    SqlCipherResultSet folders = db.executeQuery(
        QStringLiteral("SELECT NAME FROM hcFolder WHERE NAME LIKE :children ESCAPE '\\' AND NAME NOT LIKE :deeper ESCAPE "
                       "'\\' AND substr(NAME, 1, length(:prefix)) = :prefix COLLATE BINARY AND FILE_LMD <> '0000/00/00 "
                       "00:00:00'"),
        {base + QStringLiteral("%/'"), base + QStringLiteral("%/%/'"), prefix});
    while (folders.next())
        output << QVariantMap{{QStringLiteral("FileName"), trimFirstLastCharacters(folders.stringForColumnIndex(0))},
                              {QStringLiteral("FileType"), QStringLiteral("D")}};
    // If the folder has no row, the subquery yields NULL and the equality matches nothing, so the
    // file part of the listing is empty.
    SqlCipherResultSet files = db.executeQuery(
        QStringLiteral("SELECT NAME, FILE_LMD, FILE_SIZE, FILE_OR_FOLDER FROM hcFile where DIRID = ") + kFolderId
            + kNotZeroDate,
        {storedFolderName(root)});
    while (files.next())
        output << QVariantMap{{QStringLiteral("FileName"), trimFirstLastCharacters(files.stringForColumnIndex(0))},
                              {QStringLiteral("FileModificationDate"), files.stringForColumnIndex(1)},
                              {QStringLiteral("FileSize"), files.stringForColumnIndex(2)},
                              {QStringLiteral("FileType"), QStringLiteral("F")},
                              {QStringLiteral("VersionInfo"), files.stringForColumnIndex(3)}};
    // Both result sets are closed before the connection, because SQLite does not fully close a
    // connection that still has unfinished statements. The trace needs the handle while it is
    // open, and the delegate is called last, when this connection is no longer held.
    folders.close();
    files.close();
    traceError(QStringLiteral("DB Error fetchChildrenForPathEND %@ code %d"), &db);
    db.close();
    finish(output);
}

// ------------------------------------------------------------------- search

void LocalOVDatabaseWrapper::searchForKeyInsidePath(const QVariantMap &request)
{
    // The trace comes before closeDatabase because it reads the error from the handle, and the
    // delegate hears of the failure only after the close.
    if (!ensureOpen()) {
        traceError(QStringLiteral("DB Error searchForKeyInsidePath %@ code %d"), mDatabase.get());
        closeDatabase();
        fail(kUnopenedDatabase);
        return;
    }
    // "SearchPattern" is a caller's LIKE pattern, escaped and with its
    // wildcards; "SearchKey" is matched as typed.
    const QString pattern = request.contains(QStringLiteral("SearchPattern"))
        ? u'%' + request.value(QStringLiteral("SearchPattern")).toString() + u'%'
        : likeContains(request.value(QStringLiteral("SearchKey")).toString());
    const QString root = request.value(QStringLiteral("PathRootForSearch")).toString();
    bool failed = false;
    QVariantList output;
    // This query takes no root, so folders from the whole database are reported. The stored name
    // is the full path, so a key matches below a matching folder too: "pho" finds both "/photos/"
    // and "/photos/2020/".
    SqlCipherResultSet folders = mDatabase->executeQuery(
        QStringLiteral("select hcfolder.name, hcfolder.FILE_SIZE from hcfolder  where (hcfolder.name like ? ESCAPE '\\')"),
        {pattern});
    failed = !folders.isValid();
    while (folders.next()) {
        const QString name = trimFirstLastCharacters(folders.stringForColumnIndex(0));
        if (name == QStringLiteral("/"))
            continue;
        output << QVariantMap{{QStringLiteral("FileName"), name},
                              {QStringLiteral("FileSize"), QStringLiteral("-")},
                              {QStringLiteral("FileType"), QStringLiteral("D")}};
    }
    // The loop over the files reads these columns by index. The inner join leaves out a file whose
    // dirid has no folder row, since no path could be built for it.
    const QString head = QStringLiteral(
        "select hcfolder.name,hcfile.name, hcfile.file_lmd, hcfile.file_size,file_or_folder,hcfile.FOLDER_ID,"
        "hcfile.ENC_NAME,hcfile.MPC from hcfile inner join hcfolder on hcfile.dirid=hcfolder.dirid where ");
    SqlCipherResultSet files;
    if (request.value(QStringLiteral("isContextualMenuSearch")).toBool()) {
        // Files named like the key inside the root's subtree, and every file
        // of a folder below the root whose path holds the key; the key
        // ignores case, the root's path does not.
        const QVariantList subtree = subtreeArguments(root);
        // The last value is the root's LIKE pattern without its final "%", followed by the key's
        // pattern: root "/docs" and key "tax" give "'/docs/%tax%". The key must thus occur below
        // the root, so a root that itself contains the key does not pull in every file. The order
        // of the list follows the first use of each parameter.
        files = mDatabase->executeQuery(head + subtreeOf("hcfolder.name")
                                            + QStringLiteral(" AND (hcfile.name like :key ESCAPE '\\' or hcfolder.name "
                                                             "like :keyBelow ESCAPE '\\')")
                                            + kNotZeroDate,
                                        subtree + QVariantList{pattern, subtree.at(0).toString().chopped(1) + pattern});
    } else {
        // Without the contextual flag, PathRootForSearch has no effect and file names are matched
        // across the whole database.
        files = mDatabase->executeQuery(head + QStringLiteral("(hcfile.name like ? ESCAPE '\\')") + kNotZeroDate,
                                        {pattern});
    }
    failed = failed || !files.isValid();
    // The stored folder name ends with a slash inside its apostrophes, so trimming both parts and
    // joining them gives the full path: "'/docs/'" and "'a.txt'" become "/docs/a.txt".
    while (files.next())
        output << QVariantMap{{QStringLiteral("FileName"), trimFirstLastCharacters(files.stringForColumnIndex(0))
                                                               + trimFirstLastCharacters(files.stringForColumnIndex(1))},
                              {QStringLiteral("FileModificationDate"), files.stringForColumnIndex(2)},
                              {QStringLiteral("FileSize"), files.stringForColumnIndex(3)},
                              {QStringLiteral("VersionInfo"), files.stringForColumnIndex(4)},
                              {QStringLiteral("folderID"), files.stringForColumnIndex(5)},
                              {QStringLiteral("encFilename"), files.stringForColumnIndex(6)},
                              {QStringLiteral("mpcName"), files.stringForColumnIndex(7)},
                              {QStringLiteral("FileType"), QStringLiteral("F")}};
    // One failed query discards the rows of the other, so the delegate never receives a partial
    // list as if it were complete.
    if (failed) {
        traceError(QStringLiteral("DB Error: IN searchForKeyInsidePath error is %@ code is %d"), mDatabase.get());
        fail(mDatabase->lastErrorMessage());
        return;
    }
    finish(output);
}

// Expects rows selected with kStoredNameHead and reads them to the end. The keys are the ones
// searchForKeyInsidePath uses for the same columns, but FileName and FileType are absent.
QVariantList LocalOVDatabaseWrapper::storedNameRows(SqlCipherResultSet &rows)
{
    QVariantList output;
    while (rows.next())
        output << QVariantMap{{QStringLiteral("mpcName"), rows.stringForColumnIndex(0)},
                              {QStringLiteral("folderID"), rows.stringForColumnIndex(1)},
                              {QStringLiteral("FileSize"), rows.stringForColumnIndex(2)},
                              {QStringLiteral("FileModificationDate"), rows.stringForColumnIndex(3)},
                              {QStringLiteral("VersionInfo"), rows.stringForColumnIndex(4)},
                              {QStringLiteral("encFilename"), rows.stringForColumnIndex(5)}};
    return output;
}

// The shared tail of the stored-name searches: it opens if needed, runs one statement and answers
// once, through fail or finish. The SQL must start with kStoredNameHead, and errorTrace only
// labels the trace.
void LocalOVDatabaseWrapper::answerStoredNames(const QString &sql, const QVariantList &arguments, bool firstOnly,
                                               const char *errorTrace)
{
    if (!ensureOpen()) {
        // Nothing found and nothing readable are different answers: a delete
        // must not report success for files it could not look up.
        traceError(QStringLiteral("DB Error: IN %1 error is %@ code is %d").arg(QLatin1String(errorTrace)), mDatabase.get());
        fail(kUnopenedDatabase);
        return;
    }
    SqlCipherResultSet rows = mDatabase->executeQuery(sql, arguments);
    if (!rows.isValid()) {
        traceError(QStringLiteral("DB Error: IN %1 error is %@ code is %d").arg(QLatin1String(errorTrace)), mDatabase.get());
        fail(mDatabase->lastErrorMessage());
        return;
    }
    QVariantList output = storedNameRows(rows);
    // Shortens the list but keeps it a list, so the delegate gets the same type for a single path
    // as for many. No match is answered with an empty list.
    if (firstOnly && output.size() > 1)
        output = output.mid(0, 1);
    finish(output);
}

// The column ignores case, so COLLATE BINARY is what stops "A.txt" from answering for "a.txt". The
// slash put before the path lets "docs/a.txt" resolve to the parent "/docs".
void LocalOVDatabaseWrapper::searchEncryptedNameForPath(const QString &path)
{
    answerStoredNames(kStoredNameHead + QStringLiteral("hcfile.name = :name COLLATE BINARY and DIRID = ") + kFolderId
                          + kNotZeroDate,
                      {quotedName(path), storedFolderName(parentOf(u'/' + path))}, true, "searchEncryptedNameForPath");
}

// Runs one statement per folder, since equal file names in different folders must stay apart, and
// gathers the rows into one answer. The first failing folder ends the whole search with an error
// and drops what was collected so far.
void LocalOVDatabaseWrapper::searchEncryptedNameForPaths(const QVariantMap &namesByFolder)
{
    if (!ensureOpen()) {
        traceError(QStringLiteral("DB Error: IN searchEncryptedNameForPaths error is %@ code is %d"), mDatabase.get());
        fail(kUnopenedDatabase);
        return;
    }
    QVariantList output;
    for (auto it = namesByFolder.cbegin(); it != namesByFolder.cend(); ++it) {
        QStringList names;
        // Repeated names are skipped: each would take another parameter without finding another
        // row.
        for (const QVariant &name : it.value().toList())
            if (!names.contains(u'\'' + name.toString() + u'\''))
                names << u'\'' + name.toString() + u'\'';
        // A folder with no names is passed over, so no statement is built with an empty IN list.
        if (names.isEmpty())
            continue;
        QVariantList arguments(names.begin(), names.end());
        // The folder goes last, so its number is the count of names plus one: three names take ?1
        // to ?3 and the folder ?4. Both comparisons name ?4, so the value is bound once. The
        // second comparison demands the exact case.
        arguments << storedFolderName(it.key());
        SqlCipherResultSet rows = mDatabase->executeQuery(
            kStoredNameHead
                + QStringLiteral("hcfile.name COLLATE BINARY IN (%1) and DIRID = (SELECT DIRID FROM hcfolder WHERE NAME = ?%2 "
                                 "AND NAME = ?%2 COLLATE BINARY)")
                      .arg(numberedPlaceholders(1, names.size()))
                      .arg(names.size() + 1)
                + kNotZeroDate,
            arguments);
        if (!rows.isValid()) {
            traceError(QStringLiteral("DB Error: IN searchEncryptedNameForPaths error is %@ code is %d"), mDatabase.get());
            fail(mDatabase->lastErrorMessage());
            return;
        }
        output << storedNameRows(rows);
    }
    finish(output);
}

// Finds the files that lie directly in the given folders; subfolders are not included, unlike in
// searchEncryptedNameInsidePath.
void LocalOVDatabaseWrapper::searchEncryptedNameInsidePaths(const QStringList &folders)
{
    QStringList names;
    for (const QString &folder : folders)
        if (!names.contains(storedFolderName(folder)))
            names << storedFolderName(folder);
    // With nothing to look up, an empty result is answered at once, without opening the database.
    if (names.isEmpty()) {
        finish(QVariantList());
        return;
    }
    // The list is inserted at two places in the statement. Because the placeholders are numbered,
    // both refer to the same values and each name is bound once. The binary comparison decides; a
    // name that differs by case does not pass.
    const QString list = numberedPlaceholders(1, names.size());
    answerStoredNames(kStoredNameHead
                          + QStringLiteral("DIRID in (SELECT DIRID from hcfolder where name IN (%1) AND name COLLATE BINARY "
                                           "IN (%1))")
                                .arg(list)
                          + kNotZeroDate,
                      QVariantList(names.begin(), names.end()), false, "searchEncryptedNameInsidePaths");
}

// Works in two passes: first each folder of the subtree is announced through
// willAddFolderToDelete, then the files are answered in one list. The delegate can rely on having
// all the folders by the time the answer arrives. Folders with a zero date are announced too,
// whereas files with one are left out.
void LocalOVDatabaseWrapper::searchEncryptedNameInsidePath(const QString &folder)
{
    // There is no failure branch here because answerStoredNames tries to open again and reports
    // the failure, so the delegate gets one error and not two.
    if (ensureOpen()) {
        // Reported for deletion: only the folder itself and folders below it.
        SqlCipherResultSet folders = mDatabase->executeQuery(
            QStringLiteral("select hcfolder.name from hcfolder where ") + subtreeOf("hcfolder.name"), subtreeArguments(folder));
        while (folders.next())
            if (LocalDBQueryDelegate *d = delegate())
                d->willAddFolderToDelete(trimFirstLastCharacters(folders.stringForColumnIndex(0)));
    }
    answerStoredNames(kStoredNameHead + QStringLiteral("DIRID in (SELECT DIRID from hcfolder where ") + subtreeOf("name")
                          + u')' + kNotZeroDate,
                      subtreeArguments(folder), false, "searchEncryptedNameInsidePath");
}

// Selects files of the subtree whose version number is above the requested one: for version 5 a
// file with 6 is returned and a file with 5 is not, as the difference must be above zero.
// Zero-dated files are not filtered out here.
void LocalOVDatabaseWrapper::searchEncryptedNameInsidePathForFolderVersion(const QVariantMap &request)
{
    // Text that is not a number converts to 0, which then selects every version above zero.
    const qint64 version = request.value(QStringLiteral("folderVersionInfo")).toString().toLongLong();
    answerStoredNames(kStoredNameHead + QStringLiteral("DIRID in (SELECT DIRID from hcfolder where ") + subtreeOf("NAME")
                          + QStringLiteral(") AND hcfile.file_or_folder-:version>0 AND hcfile.file_or_folder>:version ORDER "
                                           "BY hcfile.rowid"),
                      subtreeArguments(request.value(QStringLiteral("RootPath")).toString()) + QVariantList{version}, false,
                      "searchEncryptedNameInsidePathForFolderVersion");
}

// Reads FOLDER_ID from one file directly in the folder and returns it after a slash. There is no
// ORDER BY, so the result is only well defined when the files of that folder share the id. A null
// string stands both for no such file and for a database that did not open.
QString LocalOVDatabaseWrapper::searchTimeMachineFolderForPath(const QString &folder)
{
    if (!ensureOpen()) {
        traceError(QStringLiteral("DB Error searchTimeMachineFolderForPath %@ code %d"), mDatabase.get());
        closeDatabase();
        return QString();
    }
    const QString id = mDatabase->stringForQuery(
        QStringLiteral("SELECT hcfile.FOLDER_ID from hcfile where hcfile.DIRID = ") + kFolderId, {storedFolderName(folder)});
    return id.isNull() ? QString() : u'/' + id;
}

// Returns full paths, files first and then folders, with the given folder among them. Folder paths
// keep their trailing slash, which is how a caller tells the two apart. No value means the
// database could not be opened; an empty list means nothing was found.
std::optional<QStringList> LocalOVDatabaseWrapper::getAllFilesInside(const QString &folder)
{
    if (!ensureOpen()) {
        traceError(QStringLiteral("DB Error getAllFilesInside %@ code %d"), mDatabase.get());
        closeDatabase();
        return std::nullopt;
    }
    QStringList paths;
    SqlCipherResultSet files = mDatabase->executeQuery(
        QStringLiteral("select hcfolder.name,hcfile.name from hcfile inner join hcfolder on hcfile.dirid=hcfolder.dirid "
                       "where ")
            + subtreeOf("hcfolder.name") + kNotZeroDate,
        subtreeArguments(folder));
    while (files.next())
        paths << trimFirstLastCharacters(files.stringForColumnIndex(0)) + trimFirstLastCharacters(files.stringForColumnIndex(1));
    SqlCipherResultSet folders = mDatabase->executeQuery(
        QStringLiteral("select hcfolder.name from hcfolder where ") + subtreeOf("hcfolder.name")
            + QStringLiteral(" and ( hcfolder.FILE_LMD <> '0000/00/00 00:00:00')"),
        subtreeArguments(folder));
    while (folders.next())
        paths << trimFirstLastCharacters(folders.stringForColumnIndex(0));
    return paths;
}

// A file whose row has a zero date counts as absent. False is also the answer when the database
// cannot be opened, so it does not prove that the file is missing.
bool LocalOVDatabaseWrapper::doesFileExistOnPortable(const QString &path)
{
    if (!ensureOpen()) {
        traceError(QStringLiteral("DB Error doesFileExistOnPortable %@ code %d"), mDatabase.get());
        closeDatabase();
        return false;
    }
    return mDatabase->longForQuery(QStringLiteral("select count(*) from hcfile where name = :name COLLATE BINARY and dirid = ")
                                       + kFolderId + kNotZeroDate,
                                   {quotedName(path), storedFolderName(parentOf(path))})
        > 0;
}

void LocalOVDatabaseWrapper::getProperties(const QVariantMap &request)
{
    // This method reports failure inside the result map, through finish, so its receiver has to
    // check "Status" rather than wait for queryFailedWithError.
    if (!ensureOpen()) {
        finish(QVariantMap{{QStringLiteral("ErrorMssg"), QStringLiteral("LDB cannot be accessed")},
                           {QStringLiteral("Status"), QStringLiteral("Failure")}});
        return;
    }
    QString path = request.value(QStringLiteral("pathForInfo")).toString();
    if (!path.startsWith(u'/'))
        path.prepend(u'/');
    QVariantMap result;
    bool failed = false;
    // The file-information view passes its is-a-file flag under "isFolder".
    if (request.value(QStringLiteral("isFolder")).toBool()) {
        // A missing file returns no rows and leaves "Status" unset, which the check at the end
        // turns into "Failure".
        SqlCipherResultSet rows = mDatabase->executeQuery(
            QStringLiteral("SELECT FILE_SIZE,FILE_LMD from hcfile where NAME = :name COLLATE BINARY AND DIRID = ") + kFolderId,
            {quotedName(path), storedFolderName(parentOf(path))});
        failed = !rows.isValid();
        while (rows.next()) {
            result[QStringLiteral("fileSize")] = rows.stringForColumnIndex(0);
            result[QStringLiteral("lastModifiedDate")] = rows.stringForColumnIndex(1);
            result[QStringLiteral("Status")] = QStringLiteral("Success");
        }
    } else {
        // TOTAL gives 0.0 where SUM would give NULL, and an aggregate without GROUP BY always
        // returns one row. A folder without files, or one that is not recorded, is therefore a
        // "Success" with a count of 0.
        SqlCipherResultSet rows = mDatabase->executeQuery(
            QStringLiteral("SELECT TOTAL(hcfile.FILE_SIZE), count(*) FROM hcfile where hcfile.dirid IN (select hcfolder.dirid "
                           "from hcfolder where ")
                + subtreeOf("hcfolder.name") + u')' + kNotZeroDate,
            subtreeArguments(path));
        failed = !rows.isValid();
        if (rows.next()) {
            result[QStringLiteral("fileSize")] = rows.stringForColumnIndex(0);
            result[QStringLiteral("FileCount")] = rows.stringForColumnIndex(1);
            result[QStringLiteral("Status")] = QStringLiteral("Success");
        }
    }
    if (failed || result.value(QStringLiteral("Status")) != QStringLiteral("Success"))
        result[QStringLiteral("Status")] = QStringLiteral("Failure");
    finish(result);
}

// ----------------------------------------------------------- rebuild writes

void LocalOVDatabaseWrapper::initializeReIndex()
{
    if (!ensureOpen()) {
        traceError(QStringLiteral("DB Error initializeReIndex %@ code %d"), mDatabase.get());
        // With the handle gone, the add methods and concludeReIndex return at once, so a rebuild
        // that could not open its database does nothing.
        mDatabase.reset();
        return;
    }
    // The transaction stays open when this method returns. The add calls that follow write inside
    // it, and concludeReIndex commits it, so the order must be this method, the adds, then the
    // conclusion.
    mDatabase->beginTransaction();
    mDatabase->setLogsErrors(true);
    createSchema(*mDatabase);
    // A master made by initializeDatabaseAtPath already has its root.
    mDatabase->setLogsErrors(false);
    // The NOT EXISTS test makes the insert harmless on a master that already has its root, so a
    // second root row is never added.
    mDatabase->executeUpdate(QStringLiteral("INSERT INTO hcFolder (NAME, FILE_LMD, FILE_SIZE,LEVEL_NO) SELECT ?,?,?,? WHERE "
                                            "NOT EXISTS (SELECT 1 FROM hcfolder WHERE NAME = ?)"),
                             {QStringLiteral("'/'"), QStringLiteral(""), QStringLiteral("1024"), QStringLiteral("0"),
                              QStringLiteral("'/'")});
}

// Records a folder and then the ancestors above it. The root is skipped because initializeReIndex
// has already added it, and the call does nothing without an open database.
void LocalOVDatabaseWrapper::addFolderToDatabase(const QVariantMap &entry)
{
    const QString path = entry.value(QStringLiteral("FilePath")).toString();
    if (path == QStringLiteral("/") || path.isEmpty() || !mDatabase || !mDatabase->isOpen())
        return;
    insertFolderRow(*mDatabase, path, entry.value(QStringLiteral("FileModificationTime")),
                    entry.value(QStringLiteral("FileSize")), QString::number(depthOf(path)));
    // Walks up so that a deep folder has its parents recorded: "/a/b/c" at level 3 is followed by
    // "/a/b" at 2 and "/a" at 1. These rows get placeholder values, an empty date and a size of
    // 1024. The walk stops at the root or at the first insert that returns false.
    for (QString step = parentOf(path); step != QStringLiteral("/"); step = parentOf(step))
        if (!insertFolderRow(*mDatabase, step, QStringLiteral(""), QStringLiteral("1024"), QString::number(depthOf(step))))
            break;
}

// The parent must have a row before this call, since files refer to it by id; without one the
// whole batch is skipped. Here "FilePath" is a bare name inside the parent, not a full path as in
// addFolderToDatabase.
void LocalOVDatabaseWrapper::addFilesToDatabaseWithParent(const QVariantList &entries, const QString &parent)
{
    if (!mDatabase || !mDatabase->isOpen())
        return;
    const FolderRow folder = folderRow(*mDatabase, parent);
    if (folder.id < 0)
        return;
    const qint64 folderId = folder.id;
    const QString statement = insertFileStatement();
    const QStringList keys{QStringLiteral("FilePath"),  QStringLiteral("FileModificationTime"),
                           QStringLiteral("FileSize"),  QStringLiteral("VersionNumber"),
                           QStringLiteral("folderID"),  QStringLiteral("mpcName"),
                           QStringLiteral("encFilename")};
    for (const QVariant &item : entries) {
        const QVariantMap entry = item.toMap();
        bool complete = true;
        // An entry must have all seven keys with values that are not null. An incomplete one is
        // skipped without stopping the rest of the batch.
        for (const QString &key : keys)
            complete = complete && entry.contains(key) && !entry.value(key).isNull();
        if (!complete)
            continue;
        const QString name = entry.value(QStringLiteral("FilePath")).toString();
        // If only "/Docs" has a row and the parent is "/docs", the id found belongs to "/Docs".
        // Inserting under it would list these files in the wrong folder, so each is noted as
        // unrecorded instead.
        if (folder.isOther) {
            // Its folder's row is another folder's, named like it but for case.
            noteUnrecorded((parent.endsWith(u'/') ? parent : parent + u'/') + name);
            continue;
        }
        const QString na = QStringLiteral("NA");
        // The values are positional and have to stay in the column order of insertFileStatement.
        // Those not taken from the entry, the id, the name or the image check are the same for
        // every row.
        mDatabase->executeUpdate(statement,
                                 {folderId, u'\'' + name + u'\'', entry.value(QStringLiteral("FileModificationTime")),
                                  entry.value(QStringLiteral("FileSize")), entry.value(QStringLiteral("VersionNumber")), na,
                                  na, QStringLiteral("1"), QStringLiteral("Default Backupset"), QStringLiteral("1234566"),
                                  isSupportedImage(name) ? QStringLiteral("1") : QStringLiteral("0"),
                                  entry.value(QStringLiteral("folderID")), entry.value(QStringLiteral("mpcName")),
                                  entry.value(QStringLiteral("encFilename"))});
    }
}

// Commits before closing, because SQLite rolls back a transaction still open when its connection
// closes, and the rebuild would be lost. The object is kept but closed, so later add calls return
// without writing.
void LocalOVDatabaseWrapper::concludeReIndex()
{
    if (!mDatabase)
        return;
    mDatabase->commit();
    mDatabase->close();
}

// Changes only the name within the folder of the original path. The file's DIRID is not touched,
// so the folder part of "RenamedPath" has no effect and this cannot move a file.
void LocalOVDatabaseWrapper::renameFile(const QVariantMap &request)
{
    if (!ensureOpen()) {
        traceError(QStringLiteral("DB Error renameFile %@ code %d"), mDatabase.get());
        mDatabase.reset();
        return;
    }
    const QString oldPath = request.value(QStringLiteral("OriginalPath")).toString();
    const QString newPath = request.value(QStringLiteral("RenamedPath")).toString();
    const bool ok = mDatabase->executeUpdate(
        QStringLiteral("UPDATE hcfile SET NAME = :renamed WHERE NAME = :name COLLATE BINARY AND DIRID = ") + kFolderId,
        {quotedName(newPath), quotedName(oldPath), storedFolderName(parentOf(oldPath))});
    // The answer is the request with the status added, so the receiver can tell which rename it
    // belongs to.
    QVariantMap output = request;
    output[QStringLiteral("Status")] = ok ? QStringLiteral("Success") : QStringLiteral("Failure");
    if (!ok)
        output[QStringLiteral("ErrorDesc")] = QStringLiteral("Database update failed");
    finish(output);
}

// Renames the folder and everything below it in one statement. File rows need no change, since
// they refer to their folder by DIRID and not by path.
void LocalOVDatabaseWrapper::renameFolder(const QVariantMap &request)
{
    if (!ensureOpen()) {
        traceError(QStringLiteral("DB Error renameFolder %@ code %d"), mDatabase.get());
        mDatabase.reset();
        return;
    }
    // Dropping the closing apostrophe turns the stored name into a prefix. Renaming "/docs" to
    // "/papers" replaces the 7 characters of "'/docs/", so "'/docs/sub/'" keeps "sub/'" and
    // becomes "'/papers/sub/'"; the folder itself keeps only the apostrophe. The statement uses
    // :prefix before :subtree, so its values are listed in the reverse order of subtreeArguments.
    const QString oldPrefix = storedFolderName(request.value(QStringLiteral("OriginalPath")).toString()).chopped(1);
    const QString newPrefix = storedFolderName(request.value(QStringLiteral("RenamedPath")).toString()).chopped(1);
    // Only the leading folder path of each name changes, and only of names
    // that start with it exactly.
    const bool ok = mDatabase->executeUpdate(
        QStringLiteral("UPDATE hcfolder SET NAME = :renamed || substr(NAME, length(:prefix) + 1) WHERE ")
            + exactPrefix("NAME", ":subtree", ":prefix"),
        {newPrefix, oldPrefix, likePrefix(oldPrefix)});
    QVariantMap output = request;
    output[QStringLiteral("Status")] = ok ? QStringLiteral("Success") : QStringLiteral("Failure");
    if (!ok)
        output[QStringLiteral("ErrorDesc")] = QStringLiteral("Database update failed");
    finish(output);
}
