#pragma once

#include <QString>
#include <QStringList>

// What the device code makes of the transfer utility's error texts.
namespace DeviceUtilityErrors {

// Classes of a failed listing, tried in this order by case-insensitive
// substring.
enum class ListingError { Network, Key, NotConfigured, NoDevices, Other };
ListingError classifyListing(const QString &error);
// A key refusal that the main controller also marks as a failed key check.
bool isKeyVerificationText(const QString &error);

// Rules of a failed create or link, matched case-sensitively.
enum class RunError { Network, Authentication, Account, NameExists, Other };
// isLink: the link rules (network first, no name rule); else the create
// rules (name first, network last).
RunError classifyRun(const QString &error, bool isLink);
// The first account phrase the text holds ("password mismatch", "quota
// exceeded", ...); empty when none.
QString accountPhrase(const QString &error);

} // namespace DeviceUtilityErrors
