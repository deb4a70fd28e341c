#pragma once

#include "storage/operations/ZarnUtilityOperation.h"

#include <QString>
#include <QStringList>

#include <functional>

// One run of a device command of the transfer utility (the device list, a
// new device, the link to an existing one, the server's database type):
// its standard output and its error text, answered once on the main thread
// after start() has returned, without blocking the event loop. A run that
// did not end soundly (it could not start, crashed, failed or wrote an error
// line) always answers with an error text: the cause of its end.
class ZarnDeviceJob : public ZarnUtilityOperation {
    Q_OBJECT
public:
    struct Result {
        QString output;
        QString error;
    };
    using Done = std::function<void(const Result &)>;

    explicit ZarnDeviceJob(QObject *parent = nullptr);

    // A job owned by the context: done follows only while the context
    // exists, and the job goes after its answer.
    static void run(QObject *context, const QStringList &arguments, Done done);

    void start(const QStringList &arguments, Done done);
    void zarnTaskFinished(OVCommandExcecuter *runner) override;

    // What the device commands make of the utility's error text.
    // Classes of a failed listing, tried in this order by case-insensitive
    // substring.
    enum class ListingError { Network, Key, NotConfigured, NoDevices, Other };
    static ListingError classifyListing(const QString &error);
    // A key refusal that the sign-in also marks as a failed key check.
    static bool isKeyVerificationText(const QString &error);
    // Rules of a failed create or link, matched case-sensitively.
    enum class RunError { Network, Authentication, Account, NameExists, Other };
    // isLink: the link rules (network first, no name rule); else the create
    // rules (name first, network last).
    static RunError classifyRun(const QString &error, bool isLink);
    // The first account phrase the text holds ("password mismatch", "quota
    // exceeded", ...); empty when none.
    static QString accountPhrase(const QString &error);

private:
    Done mDone;
};
