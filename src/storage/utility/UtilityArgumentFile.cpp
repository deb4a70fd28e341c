/*
 * Finds secrets in an argument list, masks them for traces, and writes the list to a file with one
 * argument per line. The static methods work on any list and path, while writeOwned adds a file
 * that belongs to the object: its path stays in mPath from the first call until remove or the
 * destructor.
 */
#include "storage/utility/UtilityArgumentFile.h"

#include "foundation/core/ListLine.h"

#include "platform/AtomicFile.h"
#include "platform/PrivateTempDir.h"

#include <QFile>

namespace {

const QLatin1String kPasswordOption("--password-file=");
const QLatin1String kKeyOption("--pvt-key=");
const QLatin1String kProxyOption("--proxy=");

// "--proxy=user:password@host:port"; the forms without a user start with ":@".
bool proxyHasCredentials(const QString &argument)
{
    if (!argument.startsWith(kProxyOption))
        return false;
    const QString value = argument.mid(kProxyOption.size());
    // The last "@" separates the host, so a password may itself hold one. For "--proxy=u:p@h:80"
    // the part before it is "u:p" and counts as credentials; for "--proxy=:@h:80" it is ":" and
    // does not.
    const qsizetype at = value.lastIndexOf(QLatin1Char('@'));
    return at > 0 && value.left(at) != QLatin1String(":");
}

} // namespace

UtilityArgumentFile::~UtilityArgumentFile()
{
    remove();
}

bool UtilityArgumentFile::carriesSecrets(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (argument.startsWith(kPasswordOption) || argument.startsWith(kKeyOption) || proxyHasCredentials(argument))
            return true;
    }
    return false;
}

QStringList UtilityArgumentFile::redacted(const QStringList &arguments)
{
    QStringList masked;
    masked.reserve(arguments.size());
    for (const QString &argument : arguments) {
        // The option names stay readable. A proxy keeps its text from the last "@", so
        // "--proxy=u:p@h:80" becomes "--proxy=****@h:80".
        if (argument.startsWith(kPasswordOption))
            masked << kPasswordOption + QStringLiteral("****");
        else if (argument.startsWith(kKeyOption))
            masked << kKeyOption + QStringLiteral("****");
        else if (proxyHasCredentials(argument))
            masked << kProxyOption + QStringLiteral("****") + argument.mid(argument.lastIndexOf(QLatin1Char('@')));
        else
            masked << argument;
    }
    return masked;
}

QString UtilityArgumentFile::refusal(const QStringList &arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // The message gives the argument's position, counted from 1, and not its text, which may
        // be a secret.
        if (!ListLine::fits(argument))
            return QStringLiteral("Argument %1 holds a line break, NUL or ESC and cannot be passed to the transfer utility")
                .arg(i + 1);
    }
    return QString();
}

bool UtilityArgumentFile::write(const QString &path, const QStringList &arguments, QString *error)
{
    // Checked before the file is touched, so a refused list leaves an existing file as it was.
    const QString refused = refusal(arguments);
    if (!refused.isNull()) {
        if (error)
            *error = refused;
        return false;
    }
    return platform::AtomicFile::write(path, arguments.join(QLatin1Char('\n')).toUtf8(),
                                       platform::FileAccess::Secret, error);
}

QString UtilityArgumentFile::writeOwned(const QStringList &arguments, QString *error)
{
    if (mPath.isEmpty()) {
        mPath = platform::PrivateTempDir::createUniqueFile(QStringLiteral("zarn-args-XXXXXX.txt"));
        if (mPath.isEmpty()) {
            if (error)
                *error = QStringLiteral("No private folder for the transfer utility's argument file");
            return QString();
        }
    }
    // On failure mPath is kept, so remove still deletes the file and the next call tries the same
    // path again.
    if (!write(mPath, arguments, error))
        return QString();
    return mPath;
}

void UtilityArgumentFile::remove()
{
    if (!mPath.isEmpty())
        QFile::remove(mPath);
    // With the path cleared, a second remove does nothing and the next writeOwned creates a new
    // file.
    mPath.clear();
}
