/*
 * Looks colours up by name in a table read from a bundled property list. The first request loads
 * the table and later ones reuse it, until a reload drops it and the next request reads the file
 * again.
 */
#include "ui/OVNamedColors.h"

#include "foundation/log/HCBackupProgressLogger.h"
#include "platform/MainBundle.h"
#include "platform/PropertyList.h"

#include <QHash>

#include <optional>

namespace {

// Read on the main thread only, like every view that asks for a colour.
std::optional<QHash<QString, QColor>> &table()
{
    // An empty optional means not loaded yet, an empty table means loaded with nothing usable; the
    // difference keeps a missing file from being read again at each request.
    static std::optional<QHash<QString, QColor>> loaded;
    return loaded;
}

QHash<QString, QColor> loadTable()
{
    QHash<QString, QColor> colours;
    const QString path =
        platform::MainBundle::pathForResource(QStringLiteral("NamedColors"), QStringLiteral("plist"));
    const QVariantMap entries = path.isEmpty() ? QVariantMap() : platform::PropertyList::readDictionary(path);
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        // A value that does not parse as a colour is left out, so its name later falls back to
        // black like an absent one.
        const QColor colour = QColor::fromString(it.value().toString());
        if (colour.isValid())
            colours.insert(it.key(), colour);
    }
    return colours;
}

} // namespace

QColor OVNamedColors::color(const QString &name)
{
    if (!table())
        table() = loadTable();
    const auto found = table()->constFind(name);
    if (found != table()->constEnd())
        return *found;
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
        QStringLiteral("No named colour \"%1\" in the colour table").arg(name), false);
    // Traced once per name, not at every drawing.
    table()->insert(name, QColor(Qt::black));
    return QColor(Qt::black);
}

void OVNamedColors::reload()
{
    table().reset();
}
