/*
 * Finds where a source tree and its libraries break the layer table, and holds the findings
 * against a list of known ones. The scan resolves quoted includes to files under the root, reports
 * refused ones and gathers the layer pairs that allowed includes join. Those pairs feed the link
 * check, which wants the libraries of an including layer to reach one of the included layer.
 * Findings are plain text and are matched by that text, so rewording a message here makes listed
 * lines count as gone.
 */
#include "LayerCheck.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Tries the path from the source root first, then beside the including file, and answers it
// relative to the root. With no Text.h at the root, "Text.h" in foundation/core/A.cpp gives
// foundation/core/Text.h. A null string means neither exists.
QString includedPath(const QDir &src, const QString &file, const QString &include)
{
    if (QFileInfo(src.filePath(include)).isFile())
        return QDir::cleanPath(include);
    const QString beside = QFileInfo(file).path() + QLatin1Char('/') + include;
    if (QFileInfo(src.filePath(beside)).isFile())
        return QDir::cleanPath(beside);
    return {};
}

QStringList sourceFiles(const QDir &src)
{
    QStringList files;
    QDirIterator it(src.path(), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << src.relativeFilePath(it.next());
    // The iterator promises no order; sorting keeps the reports the same from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

void scanFile(const QDir &src, const QString &file, const LayerTable &table, IncludeScan &scan)
{
    // Anchored at the line start, so an include behind "//" does not match, nor does one in angle
    // brackets.
    static const QRegularExpression includeLine(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""));
    const QString from = table.layerOf(file);
    // Without a layer there is nothing to judge the includes by, so the file gets this one line
    // and is not opened.
    if (from.isNull()) {
        scan.violations << QStringLiteral("src/%1: its folder belongs to no layer of the table").arg(file);
        return;
    }
    QFile in(src.filePath(file));
    if (!in.open(QIODevice::ReadOnly)) {
        scan.violations << QStringLiteral("src/%1: cannot be read").arg(file);
        return;
    }
    const QStringList lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const auto m = includeLine.match(lines[i]);
        if (!m.hasMatch())
            continue;
        const QString include = m.captured(1);
        const QString where = QStringLiteral("src/%1:%2: #include \"%3\"").arg(file).arg(i + 1).arg(include);
        const QString target = includedPath(src, file, include);
        if (target.isNull()) {
            scan.violations << where + QStringLiteral(" names no file under src/");
            continue;
        }
        const QString to = table.layerOf(target);
        if (to.isNull()) {
            scan.violations << where + QStringLiteral(": its folder belongs to no layer of the table");
        } else if (!table.allows(from, to)) {
            // Only allowed includes become edges: a refused one is reported here and must not also
            // be demanded of the links.
            scan.violations << where + QStringLiteral(": %1 may not include %2").arg(from, to);
        } else if (from != to) {
            scan.layerEdges.insert({from, to});
        }
    }
}

QString layerOfLibrary(const LibraryLinks &library, const LayerTable &table, QStringList &violations)
{
    QSet<QString> layers;
    // layerOf is asked about files, so a dummy file name "-" stands for whatever lies in the
    // folder.
    for (const QString &folder : library.folders)
        layers.insert(table.layerOf(folder + QStringLiteral("/-")));
    // A folder outside the table adds a null string to the set, and a library without folders
    // leaves it empty; both are refused like a mix of layers.
    if (layers.size() != 1 || layers.contains(QString())) {
        violations << QStringLiteral("library %1: its folders %2 are not one layer of the table")
                          .arg(library.name, library.folders.join(QLatin1Char(' ')));
        return {};
    }
    return *layers.begin();
}

// Walks the links depth first. The seen set ends the walk when libraries link in a circle, and a
// name with no entry simply leads nowhere.
bool reaches(const QHash<QString, QStringList> &links, const QString &from, const QString &to)
{
    QSet<QString> seen;
    QStringList next{from};
    while (!next.isEmpty()) {
        const QString name = next.takeLast();
        if (name == to)
            return true;
        if (!seen.contains(name)) {
            seen.insert(name);
            next << links.value(name);
        }
    }
    return false;
}

} // namespace

IncludeScan scanIncludes(const QString &srcRoot, const LayerTable &table)
{
    IncludeScan scan;
    const QDir src(srcRoot);
    for (const QString &file : sourceFiles(src))
        scanFile(src, file, table, scan);
    return scan;
}

QList<LibraryLinks> parseLibraryLinks(const QString &text)
{
    // The link part may be empty, so "a: x ->" is a library that links nothing. Rows of another
    // shape are skipped.
    static const QRegularExpression line(QStringLiteral("^(\\S+):([^>]*)->(.*)$"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QList<LibraryLinks> libraries;
    for (const QString &row : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const auto m = line.match(row.trimmed());
        if (m.hasMatch())
            libraries.append({m.captured(1), m.captured(2).split(blanks, Qt::SkipEmptyParts),
                              m.captured(3).split(blanks, Qt::SkipEmptyParts)});
    }
    return libraries;
}

QStringList linkViolations(const QList<LibraryLinks> &libraries, const LayerTable &table,
                           const QSet<QPair<QString, QString>> &layerEdges)
{
    QStringList violations;
    QHash<QString, QString> layerOf;
    QHash<QString, QStringList> librariesOfLayer;
    QHash<QString, QStringList> links;
    // The maps are filled before any link is judged, since a library may link one listed further
    // down.
    for (const LibraryLinks &library : libraries) {
        const QString layer = layerOfLibrary(library, table, violations);
        if (layer.isNull())
            continue;
        layerOf.insert(library.name, layer);
        librariesOfLayer[layer] << library.name;
        links.insert(library.name, library.links);
    }
    for (const LibraryLinks &library : libraries) {
        const QString from = layerOf.value(library.name);
        for (const QString &linked : library.links) {
            const QString to = layerOf.value(linked);
            // A null layer means a target that is not in the list or was already reported for its
            // folders; such links are passed over.
            if (!from.isNull() && !to.isNull() && !table.allows(from, to))
                violations << QStringLiteral("library %1 links %2, but %3 may not include %4")
                                  .arg(library.name, linked, from, to);
        }
    }
    for (const auto &[from, to] : layerEdges) {
        for (const QString &library : librariesOfLayer.value(from)) {
            const QStringList lower = librariesOfLayer.value(to);
            // One reached library of the lower layer is enough, and a layer without a library has
            // nothing to link.
            const bool linked = lower.isEmpty() || std::any_of(lower.begin(), lower.end(), [&](const QString &l) {
                return reaches(links, library, l);
            });
            if (!linked)
                violations << QStringLiteral("%1 includes %2, but library %3 does not link %4")
                                  .arg(from, to, library, lower.join(QStringLiteral(" or ")));
        }
    }
    // The edges come from a hash set in no fixed order, so the report is sorted.
    violations.sort();
    return violations;
}

KnownViolations KnownViolations::parse(const QString &text)
{
    KnownViolations known;
    for (const QString &row : text.split(QLatin1Char('\n'))) {
        const QString line = row.trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            known.mLines << line;
    }
    return known;
}

KnownViolations::Difference KnownViolations::compare(const QStringList &reported, const QString &prefix) const
{
    // Turns "src/a.cpp:12: #include ..." into "src/a.cpp: #include ...", the form of the known
    // list. Library lines have no number and stay as they are.
    static const QRegularExpression lineNumber(QStringLiteral("^(src/[^:]+):\\d+: "));
    // Counts how often each line is listed: a line listed once but reported twice leaves the
    // second report as added.
    QHash<QString, int> unmatched;
    for (const QString &line : mLines) {
        if (line.startsWith(prefix))
            ++unmatched[line];
    }
    Difference difference;
    for (const QString &line : reported) {
        QString key = line;
        key.replace(lineNumber, QStringLiteral("\\1: "));
        auto it = unmatched.find(key);
        if (it != unmatched.end() && it.value() > 0)
            --it.value();
        else
            difference.added << line;
    }
    // Goes through the list rather than the hash to keep its order. Counting down names a line
    // listed twice and reported once as gone just once.
    for (const QString &line : mLines) {
        if (line.startsWith(prefix) && unmatched.value(line) > 0) {
            --unmatched[line];
            difference.gone << line;
        }
    }
    return difference;
}
