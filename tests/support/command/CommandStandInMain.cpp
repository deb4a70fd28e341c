// A scripted outside command. Its folder is ORVANE_COMMAND_STANDIN_DIR; the
// script is chosen by the first argument A (its letters and digits):
//   A.out   printed on standard output;
//   A.exit  the exit code (0 without the file);
//   A.mkdir a path made before exiting (a mount appearing);
//   A.wait  a path R: the command writes its process id to R.started, then
//           waits until R exists (the test releases it) before the rest;
// and every call appends one JSON line {"args": [...], "stdin": "..."} to calls.jsonl.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = qEnvironmentVariable("ORVANE_COMMAND_STANDIN_DIR");
    if (folder.isEmpty())
        return 97;
    QStringList arguments = app.arguments().mid(1);
    QFile in;
    in.open(stdin, QIODevice::ReadOnly);
    const QByteArray input = in.readAll();

    QJsonObject call{{"args", QJsonArray::fromStringList(arguments)}, {"stdin", QString::fromUtf8(input)}};
    QFile calls(folder + "/calls.jsonl");
    if (calls.open(QIODevice::Append))
        calls.write(QJsonDocument(call).toJson(QJsonDocument::Compact) + '\n');

    QString script;
    for (const QChar c : arguments.value(0))
        if (c.isLetterOrNumber())
            script += c;
    if (script.isEmpty())
        script = QStringLiteral("default");
    const QString base = folder + QLatin1Char('/') + script;
    QFile wait(base + ".wait");
    if (wait.open(QIODevice::ReadOnly)) {
        const QString release = QString::fromUtf8(wait.readAll()).trimmed();
        QFile started(release + ".started");
        if (started.open(QIODevice::WriteOnly))
            started.write(QByteArray::number(QCoreApplication::applicationPid()));
        started.close();
        // A test that never releases still ends, a minute on.
        for (int i = 0; i < 6000 && !QFileInfo::exists(release); ++i)
            QThread::msleep(10);
    }
    QFile out(base + ".out");
    if (out.open(QIODevice::ReadOnly)) {
        const QByteArray text = out.readAll();
        fwrite(text.constData(), 1, size_t(text.size()), stdout);
    }
    QFile mkdir(base + ".mkdir");
    if (mkdir.open(QIODevice::ReadOnly))
        QDir().mkpath(QString::fromUtf8(mkdir.readAll()).trimmed());
    QFile exitFile(base + ".exit");
    if (exitFile.open(QIODevice::ReadOnly))
        return exitFile.readAll().trimmed().toInt();
    return 0;
}
