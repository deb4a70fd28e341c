#include "foundation/config/UserDefaults.h"

#include <QSettings>

namespace UserDefaults {

namespace {

// The settings file keeps no types: a one-element list reads back as its
// text and a number or a flag as a text, so the stored value is compared as
// the type of the new one.
bool holds(const QVariant &stored, const QVariant &value)
{
    if (!stored.isValid())
        return false;
    if (stored.metaType() == value.metaType())
        return stored == value;
    QVariant converted = stored;
    return converted.convert(value.metaType()) && converted == value;
}

} // namespace

bool store(const QString &key, const QVariant &value)
{
    QSettings defaults;
    if (holds(defaults.value(key), value))
        return false;
    defaults.setValue(key, value);
    defaults.sync();
    return true;
}

} // namespace UserDefaults
