/*
 * Reads and changes two switches in an account's property list. Both writers go through update,
 * which reads the file, lets a callback alter the map and writes the whole map back, so other keys
 * are kept.
 */
#include "foundation/config/DeduplicationSettings.h"

#include "foundation/config/DictionaryFile.h"

namespace {

const QString kOptimizeCpu = QStringLiteral("OptimizeCpu");
const QString kDeduplicationEnabled = QStringLiteral("deduplicationEnabled");

bool update(const QString &userName, const std::function<void(QVariantMap &)> &change, QString *error)
{
    const QString file = DeduplicationSettings::path(userName);
    DictionaryFile::Read<QVariantMap> read = DictionaryFile::read(file);
    // Ok is demanded rather than isWritable, which would let a missing file through and create it
    // here. The error text tells the two refusals apart.
    if (read.status != DictionaryFile::Status::Ok) {
        if (error)
            *error = read.exists() ? read.error : QStringLiteral("%1 does not exist").arg(file);
        return false;
    }
    change(read.content);
    return DictionaryFile::write(file, read.content, error);
}

} // namespace

QString DeduplicationSettings::path(const QString &userName)
{
    return DictionaryFile::keyPath(QStringLiteral("DeduplicationSettingFilePath"), userName);
}

DeduplicationSettings::State DeduplicationSettings::read(const QString &userName)
{
    const DictionaryFile::Read<QVariantMap> file = DictionaryFile::read(path(userName));
    State state;
    state.readable = file.status == DictionaryFile::Status::Ok;
    state.hasOptimizeCpu = file.content.contains(kOptimizeCpu);
    state.optimizeCpu = file.content.value(kOptimizeCpu).toBool();
    const QVariant enabled = file.content.value(kDeduplicationEnabled);
    // A missing key, a 1 and any other value that toBool takes as true all count as on; a stored 0
    // or false is off. For a missing key this gives true while storedDeduplicationEnabled gives
    // false.
    state.deduplicationEnabled = !enabled.isValid() || enabled.toLongLong() == 1 || enabled.toBool();
    state.storedDeduplicationEnabled = enabled.toBool();
    return state;
}

bool DeduplicationSettings::write(const QString &userName, bool optimizeCpu, QString *error)
{
    return update(
        userName,
        [optimizeCpu](QVariantMap &content) {
            content.insert(kOptimizeCpu, optimizeCpu);
            content.insert(kDeduplicationEnabled, !optimizeCpu);
        },
        error);
}

// deduplicationEnabled keeps its stored value here, whatever the new option is.
bool DeduplicationSettings::writeOptimizeCpu(const QString &userName, bool optimizeCpu, QString *error)
{
    return update(
        userName, [optimizeCpu](QVariantMap &content) { content.insert(kOptimizeCpu, optimizeCpu); }, error);
}
