#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace SessionValues {

// A dictionary file about to be rewritten with a change: empty when it is
// missing, nothing (and a trace line) when it exists but cannot be read, so
// that entries of other accounts, the daemon's or the monitor's are never
// replaced by what this program alone would write.
std::optional<QVariantMap> readForRewrite(const QString &path);
// The same for a file whose root is an array.
std::optional<QVariantList> readArrayForRewrite(const QString &path);

} // namespace SessionValues
