/*
 * Reads and writes the two quota figures in a property list, scrambling them on the way out and
 * unscrambling them on the way in, while other keys pass through unchanged.
 */
#include "session/QuotaFile.h"

#include "foundation/core/TextExtensions.h"
#include "platform/PropertyList.h"
#include "session/QuotaFigures.h"

#include <QDir>
#include <QFileInfo>

const QString QuotaFile::kTotal = QStringLiteral("TOTALQUOTASIZE");
const QString QuotaFile::kUsed = QStringLiteral("USEDQUOTASIZE");

namespace {

// A stored figure: a number as it is, a text unscrambled first.
double storedFigure(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString)
        return QuotaFigures::number(TextExtensions::decryptedString(value.toString()));
    return QuotaFigures::number(value);
}

QString scrambled(double mb)
{
    return TextExtensions::encryptedString(QuotaFigures::lfText(mb));
}

} // namespace

QVariantMap QuotaFile::read(bool *ok) const
{
    bool readable = false;
    QVariantMap content = mPath.isEmpty() ? QVariantMap() : platform::PropertyList::readDictionary(mPath, &readable);
    if (ok)
        *ok = readable;
    if (!readable)
        return {{kTotal, 0.0}, {kUsed, 0.0}};
    content.insert(kTotal, content.contains(kTotal) ? storedFigure(content.value(kTotal)) : kDefaultTotalMB);
    // A missing used size arrives as an invalid value, which reads as 0.
    content.insert(kUsed, std::max(0.0, storedFigure(content.value(kUsed))));
    return content;
}

bool QuotaFile::write(const QVariantMap &quota) const
{
    const double total = QuotaFigures::number(quota.value(kTotal));
    // Written as a negation so that anything not above 0 is refused, including an unreadable
    // total, which number() returns as 0.
    if (mPath.isEmpty() || !(total > 0))
        return false;
    bool readable = false;
    QVariantMap content = platform::PropertyList::readDictionary(mPath, &readable);
    // A new file takes over all keys of quota; the two inserts below then replace its plain
    // figures with scrambled ones.
    if (!readable)
        content = quota;
    content.insert(kTotal, scrambled(total));
    content.insert(kUsed, scrambled(std::max(0.0, QuotaFigures::number(quota.value(kUsed)))));
    return platform::PropertyList::write(mPath, content);
}

QString QuotaFile::usedText() const
{
    const QVariant used = platform::PropertyList::readDictionary(mPath).value(kUsed);
    if (!used.isValid())
        return {};
    // A stored plain number is returned as its ordinary text, without unscrambling.
    return used.typeId() == QMetaType::QString ? TextExtensions::decryptedString(used.toString()) : used.toString();
}
