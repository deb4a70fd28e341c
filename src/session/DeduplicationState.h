#pragma once

#include <QVariantMap>

#include <optional>

// "DeduplicationState" for the daemon: the account, the console user, the
// state and this computer's device identifier as stored (wrapped), with the
// extra keys of the sender. Nothing when there is no device record to name
// the device.
namespace DeduplicationState {

std::optional<QVariantMap> message(bool deduplication, const QVariantMap &extra = {});

} // namespace DeduplicationState
