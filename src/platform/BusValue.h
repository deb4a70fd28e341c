#pragma once

#include <QVariant>
#include <QVariantList>

namespace platform {

// Values that travel on the session bus: texts, numbers, booleans, bytes,
// lists and maps with text keys, nested as deep as the bus allows.

// A value in the form the bus carries as one argument of a message: string
// lists and hashes become lists and maps of variants, so that the other side
// reads them back as the same kinds. Invalid when the value, or anything
// inside it, has no bus form, or when the bus would refuse or alter it (see
// BusValue.cpp): a text holding a NUL or an unpaired surrogate, containers
// nested too deep, more bytes than a message carries.
QVariant busValue(const QVariant &value);

// Whether the bus carries these arguments of one message unchanged, each a
// value of its own as above, counted together against what one message
// carries.
bool busCarriesArguments(const QVariantList &arguments);

// A received value with its nested lists and maps, which arrive still in
// their wire form, read back into plain lists and maps.
QVariant plainBusValue(const QVariant &value);

} // namespace platform
