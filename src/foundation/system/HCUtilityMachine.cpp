/*
 * Identifies this computer and turns its name into a folder name for the account. Computer and
 * host names come from the platform layer and pass through getRemoteFolderName, which uses
 * validateText for a dedup server and a removal list with trims otherwise. computerFolderName
 * prefers the name stored for the account over the derived one, and mpcName builds on it. The
 * deletion check compares records with machineID and machineName, so changing how either is built
 * changes which records match. The only changing state is the last rejected stored name, guarded
 * by a mutex.
 */
#include "foundation/system/HCUtilityMachine.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/NicknameFile.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "platform/ConsoleUser.h"
#include "platform/MachineIdentity.h"
#include "platform/PropertyList.h"

#include <QMutex>

namespace {

// Letters, digits and marks of every script, as one code point.
bool isAlphanumeric(char32_t ch)
{
    return QChar::isLetterOrNumber(ch) || QChar::isMark(ch);
}

bool isNonBase(char32_t ch)
{
    return QChar::isMark(ch);
}

// Works on whole code points, so a character stored as two QChars is judged once and kept or
// dropped as a unit. When nothing is kept the result is a null text.
QString keepCodePoints(const QString &text, const std::function<bool(char32_t)> &keep)
{
    QString result;
    for (const char32_t ch : text.toUcs4()) {
        if (keep(ch))
            result.append(QString::fromUcs4(&ch, 1));
    }
    return result;
}

// Cuts only at the two ends: trimming non-alphanumerics from "-a.b-" leaves "a.b". The comparisons
// of first and last end both loops when every code point matches, which gives an empty text.
QString trimCodePoints(const QString &text, bool (*trimmed)(char32_t))
{
    QList<uint> units = text.toUcs4();
    qsizetype first = 0;
    qsizetype last = units.size();
    while (first < last && trimmed(units.at(first)))
        ++first;
    while (last > first && trimmed(units.at(last - 1)))
        --last;
    const QList<uint> kept = units.mid(first, last - first);
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(kept.constData()), kept.size());
}

QString alphanumericOnly(const QString &text)
{
    return keepCodePoints(text, isAlphanumeric);
}

QString remoteManageInfoPath(const QString &profile)
{
    return TextFormat::fill(HCLocalizedString(QStringLiteral("RemoteManageInfoPath")),
                            {platform::ConsoleUser::homeFolder(profile)});
}

} // namespace

QString HCUtility::machineID()
{
    const QVariantMap info =
        platform::PropertyList::readDictionary(HCLocalizedString(QStringLiteral("RootMachineInfoPath")));
    const QVariant override = info.value(QStringLiteral("machineId"));
    // Only an entry stored as a string overrides the serial number; a number under the same key is
    // passed over.
    if (override.typeId() == QMetaType::QString)
        return override.toString();
    const QString serial = platform::MachineIdentity::serialNumber();
    return serial.isEmpty() ? QStringLiteral("null") : serial;
}

QString HCUtility::machineName()
{
    return User::sharedUser()->isZarnUser() ? getMachineName() : QStringLiteral("");
}

QString HCUtility::getMachineName()
{
    const QString computerName = platform::MachineIdentity::computerName();
    const QString fromComputerName = getRemoteFolderName(computerName);
    // A name made up only of removed characters, such as "***", is not empty itself but cleans to
    // nothing, so the cleaned text is tested too.
    if (!computerName.isEmpty() && !fromComputerName.isEmpty())
        return fromComputerName;
    const QString hostName = platform::MachineIdentity::localHostName();
    const QString fromHostName = getRemoteFolderName(hostName);
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
        TextFormat::fill(QStringLiteral("Computer name is empty computername:%@ lHostname:%@ nName:%@"),
                         {computerName.isNull() ? QStringLiteral("(null)") : computerName,
                          hostName.isNull() ? QStringLiteral("(null)") : hostName, fromHostName}),
        true);
    return fromHostName;
}

QString HCUtility::getValidMachineName()
{
    return getValidRemoteFolderName(platform::MachineIdentity::computerName());
}

QString HCUtility::currentMachineName()
{
    const QString name = platform::MachineIdentity::computerName();
    return name.isNull() ? QStringLiteral("(null)") : name;
}

std::optional<QString> HCUtility::storedComputerFolderName()
{
    const std::optional<QString> stored = NicknameFile::storedName(User::sharedUser()->UserName());
    if (!stored || stored->isEmpty())
        return std::nullopt;
    // Every member of the group may write the file: its name is taken only
    // as one folder of the account, never as a path ("Work/Home", "..") or
    // a name with a line break in a message.
    if (TextFormat::isPlainPathComponent(*stored))
        return stored;
    // Remembers the last name that was refused, so repeated calls trace it once and a different
    // refused name is traced again.
    static QMutex toldLock;
    static QString told;
    QMutexLocker locker(&toldLock);
    if (told != *stored) {
        told = *stored;
        // The lock covers only the comparison and the update; the logger runs after it is
        // released.
        locker.unlock();
        HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
            QStringLiteral("The computer folder name \"%1\" in the multi-computer state is not one folder name; the "
                           "computer's own name is used")
                .arg(TextFormat::printable(*stored)),
            true);
    }
    return std::nullopt;
}

QString HCUtility::computerFolderName()
{
    // The argument of value_or is worked out even when a stored name exists, so machineName() and
    // the trace it may write run on every call.
    return storedComputerFolderName().value_or(machineName());
}

QString HCUtility::mpcName()
{
    return TextFormat::fill(QStringLiteral("/%@"), {computerFolderName()});
}

QString HCUtility::remoteManageComputereName()
{
    const QString name = alphanumericOnly(platform::MachineIdentity::computerName());
    return name.isEmpty() ? alphanumericOnly(platform::MachineIdentity::localHostName()) : name;
}

// Outside the dedup branch a last word in brackets is dropped before single characters are
// removed: "Office Mac (2)" becomes "Office Mac" and then "OfficeMac". Brackets that span words,
// as in "Mac (work copy)", lose only the bracket characters and give "Macworkcopy".
QString HCUtility::getRemoteFolderName(const QString &computerName)
{
    if (isDedupServer())
        return validateText(computerName);
    QStringList words = computerName.split(QLatin1Char(' '));
    const QString last = words.last();
    if (last.startsWith(QLatin1Char('(')) && last.endsWith(QLatin1Char(')'))) {
        words.removeLast();
    }
    QString name = words.join(QLatin1Char(' '));
    // The name becomes one folder of the account: no "/" and no control
    // character; the trims below leave no "." or "..".
    static const QString removed = QStringLiteral("$%^`~!#&*()[]?;<>\u2019 '/");
    for (const QChar ch : removed)
        name.remove(ch);
    name = keepCodePoints(name, [](char32_t ch) { return QChar::category(ch) != QChar::Other_Control; });
    if (name.isEmpty())
        return QStringLiteral("");
    name = trimCodePoints(name, [](char32_t ch) { return !isAlphanumeric(ch); });
    name = trimCodePoints(name, [](char32_t ch) { return QChar::isSymbol(ch); });
    // The first trim counts marks as alphanumeric, so marks left at either end go here; a
    // combining accent that ends the name is lost with them.
    return trimCodePoints(name, isNonBase);
}

QString HCUtility::getValidRemoteFolderName(const QString &text)
{
    return validateText(text);
}

// Spaces, dots and slashes are among the characters dropped: "Work Mac_1.2" becomes "WorkMac_12".
QString HCUtility::validateText(const QString &text)
{
    const QString kept = keepCodePoints(text, [](char32_t ch) {
        return isAlphanumeric(ch) || ch == U'_' || ch == U'-' || ch == U'\u2013';
    });
    return kept.isEmpty() ? QStringLiteral("") : kept;
}

QVariant HCUtility::isAnyUserDeletedForProfile(const QString &profile)
{
    const QVariantList entries = platform::PropertyList::readArray(remoteManageInfoPath(profile));
    return entries.isEmpty() ? QVariant() : entries.last();
}

bool HCUtility::isMachineDeletedForUserAndProfile(const QString &userName, const QString &profile)
{
    const QVariantMap users = platform::PropertyList::readDictionary(remoteManageInfoPath(profile));
    const QVariant entry = users.value(userName);
    if (entry.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap details = entry.toMap();
    // Both keys must be present: a missing "hname" would read as an empty text and equal
    // machineName(), which is empty for accounts that are not isZarnUser().
    return details.contains(QStringLiteral("mid")) && details.contains(QStringLiteral("hname"))
           && details.value(QStringLiteral("mid")).toString() == machineID()
           && details.value(QStringLiteral("hname")).toString() == machineName();
}
