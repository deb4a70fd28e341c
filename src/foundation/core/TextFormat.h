#pragma once

#include <QString>
#include <QStringList>

namespace TextFormat {

// Fills a template whose placeholders are "%@": each is replaced, in order,
// by the next argument ("" once they run out); "%%" stays a single "%".
// Every other character, "%d" included, is kept as it stands.
QString fill(const QString &format, const QStringList &arguments);

// How many "%@" placeholders a template holds.
int placeholderCount(const QString &format);

// Lexical clean-up of a path: a leading "~" becomes the home folder, "."
// components and doubled separators go, ".." resolves against the component
// before it, and a trailing separator is dropped.
QString standardizedPath(const QString &path);

// Whether a name from outside can become one path component: not empty, no
// "/", not "." or "..", and no control character.
bool isPlainPathComponent(const QString &name);

// Whether a path from outside names something below the folder: the folder's
// components first, compared whole, then at least one more, each a plain
// component as above (doubled separators aside). A folder of "" or "/" is
// the root.
bool isPlainPathBelow(const QString &path, const QString &folder);

// A text from outside fit for one trace or message line: each control
// character shown as "?".
QString printable(QString text);

} // namespace TextFormat
