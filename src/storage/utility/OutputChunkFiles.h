#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The chunk files a delete or search run leaves in its output folder: read
// in name order (the runner names them by time), each removed once read.
namespace OutputChunkFiles {

// Hands the lines of each file to `handle`; stops before the next file once
// `stop` answers true.
void consume(const QString &folder, const std::function<bool()> &stop,
             const std::function<void(const QStringList &lines)> &handle);

} // namespace OutputChunkFiles
