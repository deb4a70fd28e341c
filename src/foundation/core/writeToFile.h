#pragma once

#include <QString>

// The one place where log and trace text reaches a file. A null or empty
// text, or a null path, writes nothing. An existing file is appended to; a
// missing one is created whole and atomically (its folder must exist).
// Failures are silent: logging never reports an error.
void writeToFile(const QString &path, const QString &text);

// Opens the file for appending (creating it), writes nothing and closes it:
// the close result, or 0 when the file could not be opened.
int flushFileData(const QString &path);

// The first byte of the file, EOF when it is empty, 0 when it cannot be opened.
int readFile(const QString &path);
