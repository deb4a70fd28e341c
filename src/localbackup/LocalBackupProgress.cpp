/*
 * Turns the key/value data of one progress report into optional display values. read() is the way
 * in: it takes the number through percentage() and the text lines through textOf(), then fills a
 * Shown field by field. No state is kept between reports, so the result depends on the data,
 * showPercentage and the translations alone.
 */
#include "localbackup/LocalBackupProgress.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/TextFormat.h"
#include "ui/ProgressFileLine.h"

#include <QLocale>

#include <cmath>

namespace LocalBackupProgress {

namespace {

std::optional<double> readPercentage(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // NaN and infinity are refused because read() casts the number to int, which is undefined
        // for them.
        return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
    }
    case QMetaType::QString: {
        bool ok = false;
        // The daemon writes "45.5" whatever the user's locale.
        const double number = QLocale::c().toDouble(value.toString().trimmed(), &ok);
        return ok && std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<QString> textOf(const QVariantMap &data, const char *key)
{
    const QString name = QLatin1String(key);
    // A key that is present with an empty value gives an empty string, not nullopt, so its line is
    // rewritten.
    if (!data.contains(name))
        return std::nullopt;
    return data.value(name).toString();
}

} // namespace

double percentage(const QVariant &value)
{
    return readPercentage(value).value_or(0.0);
}

QString percentageText(const QVariant &value)
{
    // Fifteen significant digits hide binary rounding: the sum of 0.1 and 0.2 reads "0.3".
    return QString::number(percentage(value), 'g', 15);
}

Shown read(const QVariantMap &data, bool showPercentage)
{
    Shown shown;
    if (showPercentage) {
        const QVariant value = data.value(QStringLiteral("percentage"));
        // A report without the key still sets level, to 0, since an invalid value counts as 0.
        const double number = percentage(value);
        const QString text = TextFormat::fill(QStringLiteral("%@ %%"), {percentageText(value)});
        // The cast drops the fraction: 45.5 gives ring 45, while 0.9 gives 0 and leaves ring
        // unset, although level still becomes 0.9.
        if (int(number) >= 1)
            shown.ring = int(number);
        shown.level = number;
        shown.miniPercentage = text;
    }
    if (const auto estimated = textOf(data, "estimatedTime"))
        shown.estimatedTime = TextFormat::fill(HCLocalizedString(QStringLiteral("Estimated Time: %@")), {*estimated});
    if (const auto elapsed = textOf(data, "elapsedtime"))
        shown.elapsedTime = TextFormat::fill(HCLocalizedString(QStringLiteral("Elapsed Time: %@")), {*elapsed});
    if (auto speed = textOf(data, "transferSpeed"))
        shown.speed = speed->replace(QStringLiteral("out of"), HCLocalizedString(QStringLiteral("out of")));
    if (const auto file = textOf(data, "filename")) {
        QString mode = HCLocalizedString(data.value(QStringLiteral("tansferMode")).toString());
        if (mode.toLower().contains(QLatin1String("sync")))
            mode.clear();
        shown.fileLine = ProgressFileLine::text(mode, *file, data.value(QStringLiteral("filesize")).toString());
        // Read only together with a file name; a missing or non-numeric count becomes 0.
        shown.totalFileCount = data.value(QStringLiteral("totalFileCount")).toLongLong();
    }
    return shown;
}

bool isEncryptionFailure(const QString &text)
{
    return text.contains(QLatin1String("encryption verification failed"), Qt::CaseInsensitive);
}

} // namespace LocalBackupProgress
