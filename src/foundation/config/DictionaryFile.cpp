/*
 * Reads and writes property lists so that a missing file and an unreadable one stay distinct. Both
 * read functions share readWith, which differs only in the reader it is given. Callers check the
 * status before they change the content and pass it to write, which does not check it again.
 */
#include "foundation/config/DictionaryFile.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/core/TextFormat.h"
#include "platform/PropertyList.h"

#include <QFileInfo>

namespace {

template <typename Content>
DictionaryFile::Read<Content> readWith(const QString &path, Content (*reader)(const QString &, bool *))
{
    DictionaryFile::Read<Content> read;
    // An empty path counts as Unreadable, not Missing, so that isWritable stops a caller before it
    // builds content for a file that has no place.
    if (path.isEmpty()) {
        read.status = DictionaryFile::Status::Unreadable;
        read.error = QStringLiteral("A file to rewrite has no path; nothing written");
        return read;
    }
    // The status is still Missing here, with empty content, and isWritable accepts that: a new
    // file may be started.
    if (!QFileInfo::exists(path))
        return read;
    bool ok = false;
    read.content = reader(path, &ok);
    if (ok) {
        read.status = DictionaryFile::Status::Ok;
    } else {
        // Whatever the failed reader returned is dropped, so Unreadable comes with empty content.
        read.content = Content();
        read.status = DictionaryFile::Status::Unreadable;
        read.error = QStringLiteral("Could not read %1; left as it is").arg(path);
    }
    return read;
}

} // namespace

QString DictionaryFile::keyPath(const QString &key, const QString &userName)
{
    // The name is filled in first, so the clean-up works on the complete path.
    return TextFormat::standardizedPath(TextFormat::fill(HCLocalizedString(key), {userName}));
}

QString DictionaryFile::applicationFile(int number)
{
    return OVSupportFileManager::ovFileManager()->pathForApplicationFile(number);
}

DictionaryFile::Read<QVariantMap> DictionaryFile::read(const QString &path)
{
    return readWith<QVariantMap>(path, &platform::PropertyList::readDictionary);
}

DictionaryFile::Read<QVariantList> DictionaryFile::readArray(const QString &path)
{
    return readWith<QVariantList>(path, &platform::PropertyList::readArray);
}

bool DictionaryFile::write(const QString &path, const QVariant &content, QString *error, platform::FileAccess access)
{
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("the file has no path");
        return false;
    }
    return platform::PropertyList::write(path, content, platform::PlistFormat::Xml, access, error);
}
