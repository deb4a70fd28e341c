#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// HOME at a temporary folder made under "/home", where the users' homes live
// on this platform, for a rule that depends on where homes live (a home under
// a temporary root proves nothing about "/home"). The folder and the previous
// HOME go when it ends. Make it after the TestEnvironment, whose files stay
// where they were.
//
//   TestEnvironment env;
//   HomeUnderHomes home;         // HOME is now /home/orvane-test-XXXXXX
//   ASSERT_TRUE(home.isValid());
class HomeUnderHomes {
public:
    HomeUnderHomes()
        : mDir(QStringLiteral("/home/orvane-test-XXXXXX"))
        , mOldHome(qgetenv("HOME"))
    {
        if (mDir.isValid())
            qputenv("HOME", QFile::encodeName(mDir.path()));
    }
    ~HomeUnderHomes() { qputenv("HOME", mOldHome); }

    HomeUnderHomes(const HomeUnderHomes &) = delete;
    HomeUnderHomes &operator=(const HomeUnderHomes &) = delete;

    bool isValid() const { return mDir.isValid(); }
    QString path() const { return mDir.path(); }

private:
    QTemporaryDir mDir;
    QByteArray mOldHome;
};
