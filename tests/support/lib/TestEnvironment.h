#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

// A private root for one test: the shipped Localizable.plist copied with every
// path moved under the root (shared files under root/app, laid out as an
// installation lays it out for the group of this user, per-user files under
// root/home, which also becomes HOME), ORVANE_RESOURCES_DIR pointing at it, the
// mount root at root/Volumes (the backup and restore drives default to
// volumes under it), and the key dictionary reloaded. Everything a
// test writes stays under root(). Restores the environment when it ends.
class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();

    TestEnvironment(const TestEnvironment &) = delete;
    TestEnvironment &operator=(const TestEnvironment &) = delete;

    QString root() const { return mDir.path(); }
    QString appRoot() const { return root() + QStringLiteral("/app"); }
    QString home() const { return root() + QStringLiteral("/home"); }
    QString resourcesDir() const { return root() + QStringLiteral("/resources"); }
    QString mountRoot() const { return root() + QStringLiteral("/Volumes"); }

    // The configured keys, as the program will read them.
    QVariantMap keys() const { return mKeys; }
    // Sets or replaces keys and rewrites Localizable.plist.
    void setKey(const QString &key, const QString &value);
    void setKeys(const QVariantMap &values);
    void removeKey(const QString &key);
    // Writes Info.plist with this bundle version.
    void setBundleVersion(const QString &version);

    // The shipped key dictionary of the build tree.
    static QVariantMap shippedKeys();
    static QString shippedResourcesDir();

private:
    void writeKeys();

    QTemporaryDir mDir;
    QVariantMap mKeys;
    QByteArray mOldHome;
    QByteArray mOldResources;
};
