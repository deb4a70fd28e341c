#pragma once

#include <QString>
#include <QVariantMap>

// The per-account quota file: "TOTALQUOTASIZE" and "USEDQUOTASIZE" in MB as
// scrambled "%lf" texts, beside whatever other keys it holds. Readers also
// take plain numbers.
class QuotaFile {
public:
    static const QString kTotal;
    static const QString kUsed;
    // A missing total reads as 5 GB.
    static constexpr double kDefaultTotalMB = 5120;

    explicit QuotaFile(const QString &path) : mPath(path) {}

    // The file's dictionary with both figures as numbers (a missing total
    // 5120, a used size of 0 or less 0); ok false, and both 0, when the file
    // is missing or unreadable.
    QVariantMap read(bool *ok = nullptr) const;
    // Stores the figures of quota (numbers or "%lf" texts), keeping the
    // other keys; nothing is written unless the total is above 0.
    bool write(const QVariantMap &quota) const;
    // The stored used size as its unscrambled text; null without one.
    QString usedText() const;

private:
    QString mPath;
};
