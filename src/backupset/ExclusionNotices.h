#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

class Session;
class Session;

// What an exclusion change tells others: the two file trees and the settings
// view in process, the daemon, and the enumeration request of deduplicated
// accounts. Shared by the settings view and the trees' exclude action.
namespace ExclusionNotices {

// The settings view to both trees: "Remove", "add" or the pattern set.
void postToTrees(const QString &object, const QVariantMap &userInfo);
QString treesNoticeName();
// A tree to the settings view: {"add": path} or {"remove": path}.
void postToSettingsView(const QString &key, const QString &storedPath);
QString settingsViewNoticeName();

// A tree changed the store: the settings view reloads it and passes the
// change on (to the daemon only when tellsDaemon).
void postTreeExclusionChanged(bool tellsDaemon);
QString treeExclusionChangedNoticeName();
bool tellsDaemon(const QVariantMap &userInfo);

// "ExcludeChanged" with the console user and the account.
void sendExcludeChanged(Session *session);
// Traces the failure of the settings file and shows it once the step under
// way has ended, unless the user has heard of that file in this run.
void reportFailure(Session *session, const QString &message);

} // namespace ExclusionNotices
