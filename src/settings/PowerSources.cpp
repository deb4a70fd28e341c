/*
 * Tells whether the computer itself runs from a battery or a UPS by reading small text files in
 * one folder per power source. hasBattery goes through the folders under the root and stops at the
 * first source that qualifies. The root is shared by the whole process, so setRoot affects every
 * later call.
 */
#include "settings/PowerSources.h"

#include <QDir>
#include <QFile>

namespace {

QString gRoot = QStringLiteral("/sys/class/power_supply");

// A file that cannot be opened gives a null text, which equals none of the names compared below.
// The length limit bounds the read, and trimming removes the line end that would otherwise break
// the comparison.
QString firstLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readLine(256)).trimmed();
}

} // namespace

QString PowerSources::root()
{
    return gRoot;
}

void PowerSources::setRoot(const QString &folder)
{
    gRoot = folder;
}

bool PowerSources::hasBattery()
{
    const QDir folder(gRoot);
    // A root that does not exist gives an empty list, so the answer is then no battery.
    const QStringList sources = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString &name : sources) {
        const QString source = folder.filePath(name);
        const QString type = firstLine(source + QStringLiteral("/type"));
        if (type != QLatin1String("Battery") && type != QLatin1String("UPS"))
            continue;
        // Only an explicit "Device" rules a source out. A source without a scope file reads as a
        // null text and counts as the computer's own.
        if (firstLine(source + QStringLiteral("/scope")) == QLatin1String("Device"))
            continue;
        return true;
    }
    return false;
}
