#pragma once

#include <QString>

#include <optional>

// The computers' file: per account, "EnableMultipleMacBackupKey" ("1" or
// "0") and "MultipleMacFolderName", this computer's folder name on the
// account. Many views read it; other accounts' entries are kept, and a file
// that cannot be read is never rewritten.
class NicknameFile {
public:
    static QString path();
    // The account's stored folder name as written, unchecked; nothing when
    // the file or the name is missing or not a text. HCUtility's
    // storedComputerFolderName() is the checked one every user of the name
    // reads.
    static std::optional<QString> storedName(const QString &userName);
    // The name and its switch under the account.
    static bool store(const QString &userName, const QString &name, bool enabled, QString *error = nullptr);
    // Creates an empty file when there is none.
    static void createWhenMissing();
};
