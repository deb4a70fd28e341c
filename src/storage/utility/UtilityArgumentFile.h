#pragma once

#include <QString>
#include <QStringList>

// The argument-file form of a utility run: the arguments, one per line, in a
// file that only this user can read, handed over as "--utf8-cmd=<path>", so
// that no other local user sees a password, key or proxy credentials in the
// process list. A file this object creates lives in the private temporary
// folder and is removed when the object goes or remove() is called.
class UtilityArgumentFile {
public:
    UtilityArgumentFile() = default;
    ~UtilityArgumentFile();
    UtilityArgumentFile(const UtilityArgumentFile &) = delete;
    UtilityArgumentFile &operator=(const UtilityArgumentFile &) = delete;

    static QString optionFor(const QString &path) { return QStringLiteral("--utf8-cmd=") + path; }

    // An argument carrying the password, the private key or proxy credentials.
    static bool carriesSecrets(const QStringList &arguments);
    // The same list with those values masked, for traces.
    static QStringList redacted(const QStringList &arguments);
    // A line break, NUL or ESC in an argument would change the file's shape: the
    // error text for the first such argument, else the null text.
    static QString refusal(const QStringList &arguments);
    // Writes the arguments whole (mode 0600); false with an error text.
    static bool write(const QString &path, const QStringList &arguments, QString *error);

    // Writes into the file this object owns, creating it on first use; the
    // file's path, or the null text with an error.
    QString writeOwned(const QStringList &arguments, QString *error);
    QString ownedPath() const { return mPath; }
    void remove();

private:
    QString mPath;
};
