#include "platform/FileTrust.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool fail(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
    return false;
}

bool trustedOwner(uid_t owner)
{
    return owner == 0 || owner == ::geteuid();
}

} // namespace

bool FileTrust::isProtectedFromOthers(const QString &path, QString *reason)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    if (target.isEmpty())
        return fail(reason, QStringLiteral("missing"));

    struct stat file {};
    if (::stat(QFile::encodeName(target).constData(), &file) != 0)
        return fail(reason, QStringLiteral("unreadable"));
    if (!S_ISREG(file.st_mode))
        return fail(reason, QStringLiteral("not a regular file"));
    if (!trustedOwner(file.st_uid))
        return fail(reason, QStringLiteral("owned by another user"));
    if (file.st_mode & (S_IWGRP | S_IWOTH))
        return fail(reason, QStringLiteral("writable by others"));

    struct stat folder {};
    const QByteArray parent = QFile::encodeName(QFileInfo(target).absolutePath());
    if (::stat(parent.constData(), &folder) != 0)
        return fail(reason, QStringLiteral("folder unreadable"));
    const bool sticky = folder.st_mode & S_ISVTX;
    if (!sticky && ((folder.st_mode & (S_IWGRP | S_IWOTH)) || !trustedOwner(folder.st_uid)))
        return fail(reason, QStringLiteral("folder writable by others"));
    return true;
}

} // namespace platform
