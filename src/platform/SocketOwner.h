#pragma once

#include <QHostAddress>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace platform {

// Which user holds a TCP socket on this computer, from the kernel's socket
// tables (/proc/net/tcp and /proc/net/tcp6). Lets a client check that
// whoever listens on a loopback port is the user it expects, and not another
// local user who took the port while its owner was away. The tables are read
// under ProcessTable::root(), which tests point at a fake /proc.
class SocketOwner {
public:
    // The user of the socket at the far end of a connection made from
    // local to peer: the server's side of this very connection (its local end
    // is the peer, its remote end is local), or, when the kernel does not list
    // that one, the socket listening on the peer's address and port. Nothing,
    // with the reason, when neither is listed, when listeners of different
    // users share the port, or when the tables cannot be read.
    static std::optional<uid_t> ofPeer(const QHostAddress &local, quint16 localPort, const QHostAddress &peer,
                                       quint16 peerPort, QString *error = nullptr);
    // The user of the socket that listens on the address and port (or on
    // every address at that port). Nothing, with the reason, when none
    // listens, when listeners of different users share the port, or when
    // the tables cannot be read; whether any listens at all, in listens.
    static std::optional<uid_t> ofListener(const QHostAddress &address, quint16 port, QString *error = nullptr,
                                           bool *listens = nullptr);
};

} // namespace platform
