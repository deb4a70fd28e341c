#include "TestEnvironment.h"
#include "TestBuildPaths.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "platform/MountRoot.h"
#include "platform/PropertyList.h"

#include <QDir>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

TestEnvironment::TestEnvironment()
    : mOldHome(qgetenv("HOME"))
    , mOldResources(qgetenv("ORVANE_RESOURCES_DIR"))
{
    EXPECT_TRUE(mDir.isValid());
    QDir().mkpath(appRoot());
    QDir().mkpath(home());
    QDir().mkpath(resourcesDir());
    QDir().mkpath(mountRoot());

    const QString appRootPrefix = QStringLiteral(ORVANE_APP_ROOT);
    const QVariantMap shipped = shippedKeys();
    for (auto it = shipped.begin(); it != shipped.end(); ++it) {
        QString value = it.value().toString();
        if (value.startsWith(appRootPrefix))
            value = appRoot() + value.mid(appRootPrefix.size());
        mKeys.insert(it.key(), value);
    }
    // A test that points no stand-in at the service sends its requests
    // nowhere: never to the service's own hosts, whose names the machine's
    // resolver would look up outside it. Pages opened in the browser keep
    // their addresses; the browser is a stand-in.
    for (const char *key : {"AccountScriptHostURL", "RestApplicationHostURL", "SyncStorageHostURL", "ProxyPingURL"})
        mKeys.insert(QString::fromLatin1(key), QStringLiteral("https://127.0.0.1:1"));
    // The shared folder as an installation lays it out, for a group this
    // user is in: the files every user shares go to it with that group.
    ::chmod(QFile::encodeName(appRoot()).constData(), 02770);
    if (const group *own = ::getgrgid(::getegid()))
        mKeys.insert(QStringLiteral("SharedGroupName"), QString::fromLocal8Bit(own->gr_name));
    // The real tunnel listens on a fixed port and outlives the process that
    // starts it: a test that wants it names it itself.
    mKeys.insert(QStringLiteral("STunnelPath"), QStringLiteral("/bin/true"));
    qputenv("HOME", QFile::encodeName(home()));
    qputenv("ORVANE_RESOURCES_DIR", QFile::encodeName(resourcesDir()));
    platform::MountRoot::setOverride(mountRoot());
    setBundleVersion(QStringLiteral("1.0"));
    QFile::copy(shippedResourcesDir() + QStringLiteral("/NamedColors.plist"),
                resourcesDir() + QStringLiteral("/NamedColors.plist"));
    writeKeys();

    // Process-wide state that a test may have changed.
    HCUtility::setUserTypeWithDedupState(false);
    OVSupportFileManager *files = OVSupportFileManager::ovFileManager();
    files->setOrvaneUserName(QStringLiteral(""));
    // Drives default to volumes under the test's own mount root, so that a
    // test which forgets to choose one never writes at the machine's root.
    files->setDestinationDriveIsChanged(mountRoot() + QStringLiteral("/TestDestination"), nullptr);
    files->setLocalRestoreDestinationDriveIsChanged(mountRoot() + QStringLiteral("/TestRestore"), nullptr);
}

TestEnvironment::~TestEnvironment()
{
    qputenv("HOME", mOldHome);
    if (mOldResources.isEmpty())
        qunsetenv("ORVANE_RESOURCES_DIR");
    else
        qputenv("ORVANE_RESOURCES_DIR", mOldResources);
    platform::MountRoot::setOverride(QString());
    platform::MountRoot::removeAddedVolumes();
    HCLocalizedStringReload();
}

void TestEnvironment::setKey(const QString &key, const QString &value)
{
    mKeys.insert(key, value);
    writeKeys();
}

void TestEnvironment::setKeys(const QVariantMap &values)
{
    for (auto it = values.begin(); it != values.end(); ++it)
        mKeys.insert(it.key(), it.value());
    writeKeys();
}

void TestEnvironment::removeKey(const QString &key)
{
    mKeys.remove(key);
    writeKeys();
}

void TestEnvironment::setBundleVersion(const QString &version)
{
    platform::PropertyList::write(resourcesDir() + QStringLiteral("/Info.plist"),
                                  QVariantMap{{QStringLiteral("CFBundleVersion"), version}});
}

QVariantMap TestEnvironment::shippedKeys()
{
    bool ok = false;
    const QVariantMap keys = platform::PropertyList::readDictionary(
        shippedResourcesDir() + QStringLiteral("/Localizable.plist"), &ok);
    EXPECT_TRUE(ok) << "the build tree has no readable Localizable.plist";
    return keys;
}

QString TestEnvironment::shippedResourcesDir()
{
    return testResourcesDir();
}

void TestEnvironment::writeKeys()
{
    ASSERT_TRUE(platform::PropertyList::write(resourcesDir() + QStringLiteral("/Localizable.plist"), mKeys));
    HCLocalizedStringReload();
}
