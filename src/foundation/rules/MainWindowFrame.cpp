/*
 * Keeps the main window's position and size in a preferences file per identifier, and computes
 * where another window goes to sit centred on it. Reading and saving both first try to bring over
 * a file from the earlier place, so the new path is not used before that move has been tried. The
 * rectangle travels as blank-separated text, written by saveFrame and read back by parse. The only
 * state kept between calls is the set of move errors already traced, guarded by a mutex.
 */
#include "foundation/rules/MainWindowFrame.h"

#include "foundation/config/HCUtilityAccount.h"
#include "foundation/log/HCLogger.h"
#include "platform/AtomicFile.h"
#include "platform/MainBundle.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QStringList>

#include <sys/stat.h>

QString MainWindowFrame::entryKey()
{
    return QStringLiteral("NSWindow Frame MainWindow");
}

QString MainWindowFrame::applicationIdentifier()
{
    const QString identifier = platform::MainBundle::infoValue(QStringLiteral("CFBundleIdentifier")).toString();
    if (!identifier.isEmpty())
        return identifier;
    const QString name = platform::MainBundle::infoValue(QStringLiteral("CFBundleName")).toString();
    return name.isEmpty() ? QStringLiteral("Orvane") : name;
}

QString MainWindowFrame::sharedIdentifier(const QString &identifier)
{
    // Works on a copy because remove edits in place; it drops every occurrence and is
    // case-sensitive.
    QString shared = identifier;
    return shared.remove(QStringLiteral("Monitor"));
}

QString MainWindowFrame::preferencesPath(const QString &identifier)
{
    return HCUtility::userPreferencePath() + identifier + QStringLiteral(".plist");
}

QString MainWindowFrame::earlierPreferencesPath(const QString &identifier)
{
    return QDir::homePath() + QStringLiteral("/Library/Preferences/") + identifier + QStringLiteral(".plist");
}

void MainWindowFrame::takeOverEarlierFile(const QString &identifier)
{
    const QString earlier = earlierPreferencesPath(identifier);
    struct stat info {};
    if (::lstat(QFile::encodeName(earlier).constData(), &info) != 0)
        return;
    const QString path = preferencesPath(identifier);
    // lstat looks at the name itself, so even a dangling link here counts as occupied and stops
    // the move.
    if (::lstat(QFile::encodeName(path).constData(), &info) == 0)
        return;
    QString error;
    if (!platform::AtomicFile::move(earlier, path, platform::FileAccess::Shared, &error)) {
        // Every read until the frame is saved anew meets it: said once.
        static QMutex toldLock;
        static QSet<QString> told;
        bool first = false;
        {
            QMutexLocker lock(&toldLock);
            // Keyed by the error text, so a different failure is still traced; the lock is
            // released before logging.
            if (!told.contains(error)) {
                told.insert(error);
                first = true;
            }
        }
        if (first)
            HCLogger::logAppInterfaceTrace(QStringLiteral("The earlier preferences file is not taken over: %1").arg(error));
        return;
    }
    // The folders the earlier version made for the file, when nothing else
    // is in them.
    const QString preferencesFolder = QFileInfo(earlier).absolutePath();
    // rmdir fails on a folder that still holds anything, so other files stay, and the parent is
    // tried only once the child is gone.
    if (QDir().rmdir(preferencesFolder))
        QDir().rmdir(QFileInfo(preferencesFolder).absolutePath());
}

std::optional<QRectF> MainWindowFrame::parse(const QString &entry)
{
    const QStringList parts = entry.split(QLatin1Char(' '));
    if (entry.isEmpty() || parts.size() < 4)
        return std::nullopt;
    // An empty or foreign part reads as 0, as a lenient number scan would.
    const auto number = [&parts](int i) { return double(parts.at(i).toFloat()); };
    // Parts after the fourth are ignored. A doubled blank shifts the values: "10", two blanks, "20
    // 800 600" reads as 10, 0, 20, 800.
    return QRectF(number(0), number(1), number(2), number(3));
}

std::optional<QRectF> MainWindowFrame::savedFrame(const QString &identifier)
{
    takeOverEarlierFile(identifier);
    const QVariantMap preferences = platform::PropertyList::readDictionary(preferencesPath(identifier));
    const QVariant entry = preferences.value(entryKey());
    if (entry.typeId() != QMetaType::QString)
        return std::nullopt;
    return parse(entry.toString());
}

bool MainWindowFrame::saveFrame(const QRectF &frame, const QString &identifier)
{
    takeOverEarlierFile(identifier);
    const QString path = preferencesPath(identifier);
    QVariantMap preferences = platform::PropertyList::readDictionary(path);
    // QString::number keeps six significant digits by default, so 1234.567 is stored as 1234.57.
    const QString entry = QStringList{QString::number(frame.x()), QString::number(frame.y()),
                                      QString::number(frame.width()), QString::number(frame.height())}
                              .join(QLatin1Char(' '));
    preferences.insert(entryKey(), entry);
    return platform::PropertyList::write(path, preferences);
}

QPointF MainWindowFrame::centredOrigin(const QRectF &mainFrame, const QSizeF &size)
{
    // A 400 x 200 window on an 800 x 600 frame at (100, 50) gets the origin (300, 250).
    return QPointF(mainFrame.x() + mainFrame.width() * 0.5 - size.width() * 0.5,
                   mainFrame.y() + mainFrame.height() * 0.5 - size.height() * 0.5);
}
