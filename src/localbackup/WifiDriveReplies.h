#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <optional>

// The rules for what Wi-Fi drives on the local network send us: the search
// replies and the device descriptions they point to. Anything from outside
// that breaks a rule is dropped; the reason goes to the caller's trace.
namespace WifiDriveReplies {

constexpr int kMaxDatagramBytes = 8 * 1024;
constexpr int kMaxLocationsPerReply = 8;
constexpr int kMaxLocationsPerSearch = 64;
constexpr qint64 kMaxDescriptionBytes = 256 * 1024;
constexpr int kDescriptionTimeLimitMs = 5000;
constexpr int kMaxDescriptionText = 255;

// The search request, byte for byte.
QByteArray searchRequest();

// Only a drive on this network answers: a loopback, private or link-local
// IPv4 sender (an IPv4 address carried in IPv6 counts as IPv4).
bool isAcceptableSender(const QHostAddress &sender);

struct Locations {
    // Each description location as found after "LOCATION:" (with the blank
    // that follows the colon).
    QStringList accepted;
    // Why a location or the reply was dropped, one line each.
    QStringList dropped;
};
// The description locations a reply names. A reply counts only when its
// text holds "LOCATION" and "rootDesc.xml"; a location counts only when it is
// "http://" + the sender's address (optional port) + a path. At most
// kMaxLocationsPerReply are taken.
Locations locationsIn(const QByteArray &datagram, const QHostAddress &sender);

// The host part of a location as found: the text after "http://" up to the
// next "/" (the host, or the host, a colon and the port).
QString hostPartOf(const QString &location);

struct Description {
    QString friendlyName;
    QString deviceType;
};
// The root element's `device` and its `friendlyName` and `deviceType`; nothing
// (and the reason in *error) when the text does not parse, the device or its
// name is missing, or a text is too long, holds a control character, or the
// name is not one plain path component.
std::optional<Description> readDescription(const QByteArray &body, QString *error = nullptr);

} // namespace WifiDriveReplies
