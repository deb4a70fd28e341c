#pragma once

#include <QByteArray>
#include "TestBuildPaths.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QFile>
#include <QDir>

// The scripted outside command (the network client, the share-mount
// command) under a test folder.
//   CommandStandIn command(env.root() + "/command");
//   command.script("-t", "yes:Home\n");        // output for calls whose first argument is "-t"
//   command.scriptExit("mount", 2);            // a failing mount
//   command.scriptMkdir("mount", mountRoot + "/share");  // a mount that appears
//   command.scriptWait("-t", release);         // blocks until the file release exists
//   command.calls();                           // {args, stdin} of each call, in order
// The program's path is CommandStandIn::program(); the folder is given to
// it through the environment while the object lives.
class CommandStandIn {
public:
    struct Call {
        QStringList args;
        QString input;
    };

    explicit CommandStandIn(const QString &folder)
        : mFolder(folder)
    {
        QDir().mkpath(folder);
        mOld = qgetenv("ORVANE_COMMAND_STANDIN_DIR");
        qputenv("ORVANE_COMMAND_STANDIN_DIR", folder.toUtf8());
    }
    ~CommandStandIn()
    {
        if (mOld.isEmpty())
            qunsetenv("ORVANE_COMMAND_STANDIN_DIR");
        else
            qputenv("ORVANE_COMMAND_STANDIN_DIR", mOld);
    }

    static QString program() { return testStandInsDir() + QStringLiteral("/orvane-command-standin"); }

    void script(const QString &firstArgument, const QByteArray &output) { put(firstArgument, ".out", output); }
    void scriptExit(const QString &firstArgument, int code) { put(firstArgument, ".exit", QByteArray::number(code)); }
    void scriptMkdir(const QString &firstArgument, const QString &path) { put(firstArgument, ".mkdir", path.toUtf8()); }
    // Each such call writes its process id to release + ".started" and waits
    // until release exists.
    void scriptWait(const QString &firstArgument, const QString &release) { put(firstArgument, ".wait", release.toUtf8()); }
    void clearScript(const QString &firstArgument)
    {
        for (const char *suffix : {".out", ".exit", ".mkdir", ".wait"})
            QFile::remove(base(firstArgument) + QLatin1String(suffix));
    }

    QList<Call> calls() const
    {
        QList<Call> out;
        QFile file(mFolder + QStringLiteral("/calls.jsonl"));
        if (!file.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            const QJsonObject call = QJsonDocument::fromJson(line).object();
            QStringList args;
            for (const QJsonValue &value : call.value("args").toArray())
                args << value.toString();
            out.append({args, call.value("stdin").toString()});
        }
        return out;
    }
    void clearCalls() { QFile::remove(mFolder + QStringLiteral("/calls.jsonl")); }

private:
    QString base(const QString &firstArgument) const
    {
        QString name;
        for (const QChar c : firstArgument)
            if (c.isLetterOrNumber())
                name += c;
        return mFolder + QLatin1Char('/') + (name.isEmpty() ? QStringLiteral("default") : name);
    }
    void put(const QString &firstArgument, const char *suffix, const QByteArray &content)
    {
        QFile file(base(firstArgument) + QLatin1String(suffix));
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
    }

    QString mFolder;
    QByteArray mOld;
};
