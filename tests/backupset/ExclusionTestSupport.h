/*
 * Gives the exclusion tests a store on disk that they write and read directly as a property list,
 * so results can be checked apart from the rows. The store is one dictionary keyed by account
 * name; the entry and list helpers reach into Alice's part of it.
 */
#pragma once

#include "TestAccount.h"
#include "TestEnvironment.h"

#include "foundation/config/ExclusionStore.h"
#include "foundation/config/OVSupportFileManager.h"
#include "platform/PropertyList.h"
#include "platform/StartupVolume.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

// A signed-in "Alice" in a private root, the startup disk named "Disk", and
// helpers to lay out and read back the exclusion store.
class ExclusionStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setUpTestAccount();
        platform::StartupVolume::setName(QStringLiteral("Disk"));
        // Opening a file for writing does not create its parent folders.
        QDir().mkpath(QFileInfo(ExclusionStore::path()).path());
        QDir().mkpath(QFileInfo(file(ApplicationFile::lockDetailsPath)).path());
    }
    // The volume name is set through a static call and outlives the fixture, so it is reset here.
    void TearDown() override { platform::StartupVolume::setName(QString()); }

    static QString file(int number) { return OVSupportFileManager::ovFileManager()->pathForApplicationFile(number); }
    static QString startup() { return platform::StartupVolume::path(); }
    QString otherVolume(const QString &relative) const { return env.mountRoot() + QStringLiteral("/Backup") + relative; }

    static void writeStore(const QVariantMap &store) { ASSERT_TRUE(platform::PropertyList::write(ExclusionStore::path(), store)); }
    // Replaces the whole store, so entries of other accounts are lost.
    static void writeEntry(const QVariantMap &entry) { writeStore({{QStringLiteral("Alice"), entry}}); }
    static QVariantMap store() { return platform::PropertyList::readDictionary(ExclusionStore::path()); }
    static QVariantMap entry() { return store().value(QStringLiteral("Alice")).toMap(); }
    static QVariantMap list(const QString &key) { return entry().value(key).toMap(); }
    // A store that exists but is not a property list.
    static QByteArray writeCorruptStore()
    {
        const QByteArray bytes("<plist><dict><key>Alice</key>");
        QFile f(ExclusionStore::path());
        // ASSERT needs a function returning void, hence EXPECT.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return bytes;
    }
    static QByteArray storeBytes()
    {
        QFile f(ExclusionStore::path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TestEnvironment env;
};
