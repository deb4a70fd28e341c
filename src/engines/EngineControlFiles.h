#pragma once

#include <QString>

#include <functional>
#include <optional>

// The working folder of an engine and the control files its utility reads:
// the numbered lists' stem, the two engines' source lists and error logs,
// the cancel file and the throttle file. Every file is written whole and
// atomically, readable by this user only.
struct EngineControlFiles {
    QString folder; // the working folder, as the engine names it
    QString listStem;
    QString sourceA, sourceB;
    QString errorA, errorB;
    QString cancelFile;
    QString throttleFile;

    // Creates base/Operation/operation and names the files in it; the
    // folder's name ends in "/" when trailingSlash is set.
    static EngineControlFiles create(const QString &base, const QString &operation, bool trailingSlash);

    static void write(const QString &path, const QString &text);
    // A numbered list: whole, private and renamed into place like a control
    // file, but not flushed to the disk first: a list lives only as long as
    // its run, and a run does not outlive the machine.
    static bool writeList(const QString &path, const QByteArray &text);
    // The text of a control file; empty when it cannot be read.
    static QString read(const QString &path);

    QString sourceFile(int engine) const { return engine == 1 ? sourceA : sourceB; }
    QString errorFile(int engine) const { return engine == 1 ? errorA : errorB; }
};

// The throttle the signed-in account's settings give now, and the setting
// it comes from.
struct EngineThrottle {
    QString value;
    QString key;

    static EngineThrottle current();
    // The current throttle when it differs from the one last given (value,
    // key), which then become it.
    static std::optional<EngineThrottle> changedFrom(QString &value, QString &key);

    // What an engine does with the throttle, given how it writes its file
    // and tells its owner. follow: nothing while paused or unchanged;
    // apply: the current throttle whatever was given before, traced.
    using Write = std::function<void(const QString &value)>;
    using Tell = std::function<void(const QString &value, const QString &key)>;
    static void follow(bool paused, QString &value, QString &key, const Write &write, const Tell &tell);
    static void apply(QString &value, QString &key, const Write &write, const Tell &tell);
    bool operator==(const EngineThrottle &) const = default;
};
