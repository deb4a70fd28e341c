/*
 * Empties a folder of text files in one pass over a listing taken at the start; a file that cannot
 * be opened is skipped and stays.
 */
#include "storage/utility/OutputChunkFiles.h"

#include <QDir>
#include <QFile>

namespace OutputChunkFiles {

void consume(const QString &folder, const std::function<bool()> &stop,
             const std::function<void(const QStringList &lines)> &handle)
{
    if (folder.isEmpty())
        return;
    QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        if (stop())
            break;
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Text that ends in a line end gives an empty last element: "a\nb\n" becomes "a", "b" and
        // "".
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        file.close();
        file.remove();
        handle(lines);
    }
}

} // namespace OutputChunkFiles
