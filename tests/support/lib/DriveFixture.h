/*
 * Points the shared file manager at a drive, asks it where the database folder is, and writes a
 * small listing there through LocalOVDatabaseWrapper. The folder row and the two file rows go in
 * between initializeReIndex and concludeReIndex, and the database is closed before the function
 * returns.
 */
#pragma once

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/OVSupportFileManager.h"
#include "storage/sqlcipher/LocalOVDatabaseWrapper.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

// A drive database in the backup destination's folder holding /Mac/Docs
// with two files of 100 bytes.
inline void buildDriveFixture(const QString &drive)
{
    bool changed = false;
    // The destination is set before the folder is asked for, so that the path belongs to this
    // drive. The changed flag is only filled in and not looked at.
    OVSupportFileManager::ovFileManager()->setDestinationDriveIsChanged(drive, &changed);
    const QString folder =
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::LDBLocalFolder);
    LocalOVDatabaseWrapper wrapper;
    // ASSERT_TRUE returns from this function alone, which therefore has to stay void. A caller
    // that must not go on without the database checks HasFatalFailure() afterwards.
    ASSERT_TRUE(wrapper.initializeDatabaseAtPathMainDBNameListingCGIError(folder, QStringLiteral("Alice"), 1, nullptr));
    wrapper.initializeReIndex();
    wrapper.addFolderToDatabase({{QStringLiteral("FilePath"), QStringLiteral("/Mac/Docs")},
                                 {QStringLiteral("FileModificationTime"), QStringLiteral("05/01/2024 10:00:00")},
                                 {QStringLiteral("FileSize"), QStringLiteral("1024")}});
    QVariantList files;
    for (const char *name : {"a.txt", "b.txt"})
        files << QVariantMap{{QStringLiteral("FilePath"), QString::fromLatin1(name)},
                             {QStringLiteral("FileModificationTime"), QStringLiteral("05/01/2024 10:20:30")},
                             {QStringLiteral("FileSize"), QStringLiteral("100")},
                             {QStringLiteral("VersionNumber"), 1},
                             {QStringLiteral("folderID"), QStringLiteral("F1")},
                             {QStringLiteral("mpcName"), QStringLiteral("Mac")},
                             {QStringLiteral("encFilename"), QStringLiteral("enc-") + QString::fromLatin1(name)}};
    wrapper.addFilesToDatabaseWithParent(files, QStringLiteral("/Mac/Docs"));
    wrapper.concludeReIndex();
    wrapper.closeDatabase();
}
