#pragma once

#include <QString>

// The structure tree a Wi-Fi backup device keeps on its drive: one record
// file (a property list holding the file's "Filesize") for each file backed
// up, at "<user's tree>/<DEVICE>/<structure mark>/<path>", the user's tree
// being "<drive>/<application>Local/WIFI/<user>". A file is named in the
// device's form "<DEVICE>/<path>".
namespace WifiStructureTree {

// The record path of a name ("<device>/<path>", a leading "/" allowed; the
// device is upper-cased) on the current destination drive, and the user's
// tree that holds it. Null when the name is empty, a part of it is not one
// plain path component, or a step below the drive is a link.
QString recordPathForName(const QString &name, QString *userTree);

// The name "<DEVICE>/<path>" of a record file met below the user's tree;
// null when the record is not below a device's structure mark.
QString nameForRecord(const QString &recordPath, const QString &userTree);

} // namespace WifiStructureTree
