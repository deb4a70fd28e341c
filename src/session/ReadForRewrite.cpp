#include "session/ReadForRewrite.h"

#include "platform/PropertyList.h"
#include "session/SessionValues.h"

#include <QFileInfo>

namespace SessionValues {

namespace {

template <typename Content>
std::optional<Content> readWith(const QString &path, Content (*reader)(const QString &, bool *))
{
    if (path.isEmpty()) {
        trace(QStringLiteral("A file to rewrite has no path; nothing written"));
        return std::nullopt;
    }
    if (!QFileInfo::exists(path))
        return Content();
    bool ok = false;
    const Content content = reader(path, &ok);
    if (!ok) {
        trace(QStringLiteral("Could not read %1; left as it is").arg(path));
        return std::nullopt;
    }
    return content;
}

} // namespace

std::optional<QVariantMap> readForRewrite(const QString &path)
{
    return readWith<QVariantMap>(path, &platform::PropertyList::readDictionary);
}

std::optional<QVariantList> readArrayForRewrite(const QString &path)
{
    return readWith<QVariantList>(path, &platform::PropertyList::readArray);
}

} // namespace SessionValues
