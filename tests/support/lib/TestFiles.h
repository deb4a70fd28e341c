#pragma once

#include <QByteArray>
#include <QString>

// Writes a whole file for a test, creating its folders; a failure fails the
// running test.
void writeTestFile(const QString &path, const QByteArray &content);
