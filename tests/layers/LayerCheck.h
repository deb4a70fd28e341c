#pragma once

#include "LayerTable.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

// What the include scan of a source tree found.
struct IncludeScan {
    // One line per refused include or file, naming the file (as
    // "src/<path>:<line>") and the include.
    QStringList violations;
    // Every (from, to) pair of different layers that some include joins.
    QSet<QPair<QString, QString>> layerEdges;
};

// Reads every #include "..." of the .h and .cpp files under srcRoot. An
// include names a file under srcRoot (or beside the including file); it must
// lie in a layer that the including file's layer may use.
IncludeScan scanIncludes(const QString &srcRoot, const LayerTable &table);

// A library target as the build has it: its source folders and the library
// targets it links directly (interface targets already resolved).
struct LibraryLinks {
    QString name;
    QStringList folders;
    QStringList links;
};

// Lines "NAME: FOLDER... -> LIBRARY...", as the build writes them.
QList<LibraryLinks> parseLibraryLinks(const QString &text);

// Each library links only libraries of layers that the table lets its layer
// use, and reaches (directly or through others) the library of every layer
// that its layer includes, so that static link order holds.
QStringList linkViolations(const QList<LibraryLinks> &libraries, const LayerTable &table,
                           const QSet<QPair<QString, QString>> &layerEdges);

// Violations that are known and still to be mended, one per line as the
// checks report them, without line numbers ("#" starts a comment). The list
// may only shrink: compare() names what is new and what has gone.
class KnownViolations {
public:
    struct Difference {
        QStringList added;
        QStringList gone;
    };

    static KnownViolations parse(const QString &text);
    // Holds the reported lines against the known lines that start with
    // prefix; each known line stands for one report.
    Difference compare(const QStringList &reported, const QString &prefix) const;

private:
    QStringList mLines;
};
