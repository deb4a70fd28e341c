#include "session/ReadForRewrite.h"

#include "platform/PropertyList.h"
#include "session/SessionValues.h"

#include <QFileInfo>

namespace SessionValues {

std::optional<QVariantMap> readForRewrite(const QString &path)
{
    if (path.isEmpty()) {
        trace(QStringLiteral("A file to rewrite has no path; nothing written"));
        return std::nullopt;
    }
    if (!QFileInfo::exists(path))
        return QVariantMap();
    bool ok = false;
    const QVariantMap content = platform::PropertyList::readDictionary(path, &ok);
    if (!ok) {
        trace(QStringLiteral("Could not read %1; left as it is").arg(path));
        return std::nullopt;
    }
    return content;
}

} // namespace SessionValues
