// Plays the rsync-flavoured utility of legacy accounts. With
// ORVANE_RSYNC_STANDIN_DIR set it plays the legacy search, and everything
// lives in that folder:
//   received.txt  written: its arguments, one a line
//   password.txt  written: RSYNC_PASSWORD as it found it, or "<unset>"
//   stdout.txt    read: printed to standard output
//   stderr.txt    read: printed to standard error
//   hang          present: waits (up to 20 s) before exiting
// Otherwise it plays the whole utility, scripted as RsyncUtilityStandIn.cpp
// describes.
#include "RsyncUtilityStandIn.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <cstdio>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString dir = QString::fromLocal8Bit(qgetenv("ORVANE_RSYNC_STANDIN_DIR"));
    if (dir.isEmpty())
        return playRsyncUtility(app.arguments().mid(1));
    writeAll(dir + QStringLiteral("/received.txt"), app.arguments().mid(1).join(QLatin1Char('\n')).toUtf8());
    writeAll(dir + QStringLiteral("/password.txt"),
             qEnvironmentVariableIsSet("RSYNC_PASSWORD") ? qgetenv("RSYNC_PASSWORD") : QByteArray("<unset>"));
    const QByteArray out = readAll(dir + QStringLiteral("/stdout.txt"));
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
    const QByteArray err = readAll(dir + QStringLiteral("/stderr.txt"));
    std::fwrite(err.constData(), 1, size_t(err.size()), stderr);
    std::fflush(stderr);
    if (QFile::exists(dir + QStringLiteral("/hang")))
        QThread::sleep(20);
    return 0;
}
