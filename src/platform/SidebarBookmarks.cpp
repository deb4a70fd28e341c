/*
 * Edits the bookmarks file by reading it into a list of raw lines, changing the list and writing
 * it back whole. Lines are decoded only to be compared or shown; the undecoded bytes are what gets
 * written, so a label in broken UTF-8 survives. Nothing is cached: each call reads the file again.
 */
#include "platform/SidebarBookmarks.h"

#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QUrl>

namespace platform {

namespace {

QList<QByteArray> rawLines()
{
    QFile file(SidebarBookmarks::path());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    // "a\nb\n" splits into "a", "b" and an empty piece, which would come back as a blank line on
    // writing.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

bool writeLines(const QList<QByteArray> &lines, QString *error)
{
    QByteArray content;
    for (const QByteArray &line : lines)
        content += line + '\n';
    return AtomicFile::write(SidebarBookmarks::path(), content, FileAccess::Shared, error);
}

QString urlOf(const QString &line)
{
    const int blank = line.indexOf(QLatin1Char(' '));
    return blank < 0 ? line : line.left(blank);
}

QString folderOfUrl(const QString &url)
{
    return QDir::cleanPath(QUrl(url).toLocalFile());
}

} // namespace

QString SidebarBookmarks::path()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/gtk-3.0/bookmarks");
}

QStringList SidebarBookmarks::lines()
{
    QStringList texts;
    for (const QByteArray &line : rawLines())
        texts.append(QString::fromUtf8(line));
    return texts;
}

QString SidebarBookmarks::displayName(const QString &line)
{
    const int blank = line.indexOf(QLatin1Char(' '));
    if (blank >= 0 && blank + 1 < line.size())
        return line.mid(blank + 1);
    const QString folder = folderOfUrl(urlOf(line));
    const int slash = folder.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? folder : folder.mid(slash + 1);
}

bool SidebarBookmarks::removeEntries(const QStringList &prefixes, QString *error)
{
    const QList<QByteArray> before = rawLines();
    QList<QByteArray> kept;
    for (const QByteArray &line : before) {
        const QString name = displayName(QString::fromUtf8(line));
        const bool ours = std::any_of(prefixes.begin(), prefixes.end(), [&](const QString &prefix) {
            // Every name starts with an empty prefix, so one would remove all lines.
            return !prefix.isEmpty() && name.startsWith(prefix);
        });
        if (!ours)
            kept.append(line);
    }
    // Nothing matched: the file is neither rewritten nor, when missing, created.
    if (kept.size() == before.size())
        return true;
    return writeLines(kept, error);
}

bool SidebarBookmarks::insertFirst(const QString &folder, QString *error)
{
    const QString clean = QDir::cleanPath(folder);
    // Encoding turns blanks into %20, so the first blank in a line still ends the URL.
    QList<QByteArray> lines{QUrl::fromLocalFile(clean).toEncoded()};
    for (const QByteArray &line : rawLines()) {
        if (folderOfUrl(urlOf(QString::fromUtf8(line))) != clean)
            lines.append(line);
    }
    return writeLines(lines, error);
}

} // namespace platform
