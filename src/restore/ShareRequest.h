#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

// The form the web service's token endpoint takes to share files and
// folders of the account, built from plain values. The body holds the
// account password: it is sent, never traced.
namespace ShareRequest {

struct Item {
    // The node path, without a leading "/".
    QString path;
    bool isFolder = false;
};

struct Inputs {
    QString userName;
    QString password;
    // Deduplicated accounts name the device: its nickname and its stored
    // (wrapped) identifier.
    bool dedup = false;
    QString nickName;
    QString deviceId;
    QList<Item> items;
};

// "uid=..&pwd=..[&device_id=<nickname>_<bare id>]&op_type=share" and one
// "filePaths=/.." or "folderPaths=/.." per item, every value escaped as a
// form value, no "&" at the end.
QByteArray body(const Inputs &inputs);

// The token endpoint on the service's web host.
QUrl tokenUrl();

} // namespace ShareRequest
