/*
 * Loads a dictionary or array file for a later rewrite; both loaders pass their result through one
 * helper, which traces the error and returns nothing when the file must not be written back.
 */
#include "session/ReadForRewrite.h"

#include "foundation/config/DictionaryFile.h"
#include "session/SessionValues.h"

namespace SessionValues {

namespace {

template <typename Content>
std::optional<Content> traced(DictionaryFile::Read<Content> read)
{
    if (!read.isWritable()) {
        trace(read.error);
        return std::nullopt;
    }
    return std::move(read.content);
}

} // namespace

std::optional<QVariantMap> readForRewrite(const QString &path)
{
    return traced(DictionaryFile::read(path));
}

std::optional<QVariantList> readArrayForRewrite(const QString &path)
{
    return traced(DictionaryFile::readArray(path));
}

} // namespace SessionValues
