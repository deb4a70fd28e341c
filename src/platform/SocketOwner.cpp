#include "platform/SocketOwner.h"

#include "platform/ProcessTable.h"

#include <QFile>
#include <QList>
#include <QtEndian>

#include <cstring>

namespace platform {

namespace {

// The kernel lists sockets in state 0A while they listen. A socket in
// TIME_WAIT (06) is listed with user 0 whoever owned it: it names no owner.
constexpr int kListening = 0x0A;
constexpr int kTimeWait = 0x06;
// Far beyond the tables of a busy computer; only bounds a hostile one.
constexpr qint64 kMaxTableBytes = 64 * 1024 * 1024;

struct Row {
    QHostAddress localAddress;
    quint16 localPort = 0;
    QHostAddress remoteAddress;
    quint16 remotePort = 0;
    int state = 0;
    uid_t uid = 0;
};

// An address as the kernel prints it: the bytes of each 32-bit word in the
// computer's own order, 8 hex digits a word.
std::optional<QHostAddress> parseAddress(const QByteArray &hex)
{
    if (hex.size() != 8 && hex.size() != 32)
        return std::nullopt;
    quint8 bytes[16] = {};
    for (int word = 0; word < hex.size() / 8; ++word) {
        bool ok = false;
        const quint32 value = hex.mid(word * 8, 8).toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        std::memcpy(bytes + word * 4, &value, 4);
    }
    if (hex.size() == 8)
        return QHostAddress(qFromBigEndian<quint32>(bytes));
    return QHostAddress(bytes);
}

// "ADDRESS:PORT", the port in hex.
bool parseEnd(const QByteArray &field, QHostAddress *address, quint16 *port)
{
    const int colon = field.indexOf(':');
    if (colon < 0)
        return false;
    const std::optional<QHostAddress> parsed = parseAddress(field.left(colon));
    bool ok = false;
    const uint value = field.mid(colon + 1).toUInt(&ok, 16);
    if (!parsed || !ok || value > 0xFFFF)
        return false;
    *address = *parsed;
    *port = quint16(value);
    return true;
}

// Columns: sl, local, remote, state, queues, timer, retransmits, uid, ...
std::optional<Row> parseRow(const QByteArray &line)
{
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 8 || !fields.at(0).endsWith(':'))
        return std::nullopt;
    Row row;
    bool stateOk = false;
    bool uidOk = false;
    row.state = fields.at(3).toInt(&stateOk, 16);
    row.uid = uid_t(fields.at(7).toUInt(&uidOk));
    if (!stateOk || !uidOk || !parseEnd(fields.at(1), &row.localAddress, &row.localPort)
        || !parseEnd(fields.at(2), &row.remoteAddress, &row.remotePort))
        return std::nullopt;
    return row;
}

bool sameAddress(const QHostAddress &a, const QHostAddress &b)
{
    // A listener of both families shows IPv4 peers as ::ffff:a.b.c.d.
    return a.isEqual(b, QHostAddress::TolerantConversion);
}

bool isAnyAddress(const QHostAddress &address)
{
    return address == QHostAddress(QHostAddress::AnyIPv4) || address == QHostAddress(QHostAddress::AnyIPv6);
}

std::optional<uid_t> fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return std::nullopt;
}

// Both tables' rows; nothing when neither can be read.
std::optional<QList<Row>> readTables(QString *error)
{
    QList<Row> rows;
    bool readAny = false;
    for (const char *table : {"/net/tcp", "/net/tcp6"}) {
        QFile file(ProcessTable::root() + QLatin1String(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        readAny = true;
        const QList<QByteArray> lines = file.read(kMaxTableBytes).split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            if (std::optional<Row> row = parseRow(lines.at(i)))
                rows.append(*row);
        }
    }
    if (!readAny) {
        fail(error, QStringLiteral("the socket tables under %1/net cannot be read").arg(ProcessTable::root()));
        return std::nullopt;
    }
    return rows;
}

std::optional<uid_t> listenerIn(const QList<Row> &rows, const QHostAddress &address, quint16 port, QString *error,
                                bool *listens)
{
    std::optional<uid_t> listener;
    for (const Row &row : rows) {
        if (row.state != kListening || row.localPort != port
            || !(sameAddress(row.localAddress, address) || isAnyAddress(row.localAddress)))
            continue;
        if (listens)
            *listens = true;
        if (listener && *listener != row.uid)
            return fail(error, QStringLiteral("listeners of different users share port %1").arg(port));
        listener = row.uid;
    }
    if (!listener)
        return fail(error, QStringLiteral("no socket listens on %1 port %2").arg(address.toString()).arg(port));
    return listener;
}

} // namespace

std::optional<uid_t> SocketOwner::ofPeer(const QHostAddress &local, quint16 localPort, const QHostAddress &peer,
                                         quint16 peerPort, QString *error)
{
    const std::optional<QList<Row>> rows = readTables(error);
    if (!rows)
        return std::nullopt;
    for (const Row &row : *rows) {
        if (row.state != kTimeWait && row.localPort == peerPort && row.remotePort == localPort
            && sameAddress(row.localAddress, peer) && sameAddress(row.remoteAddress, local))
            return row.uid;
    }
    return listenerIn(*rows, peer, peerPort, error, nullptr);
}

std::optional<uid_t> SocketOwner::ofListener(const QHostAddress &address, quint16 port, QString *error, bool *listens)
{
    if (listens)
        *listens = false;
    const std::optional<QList<Row>> rows = readTables(error);
    if (!rows) {
        // Unknown: someone may listen.
        if (listens)
            *listens = true;
        return std::nullopt;
    }
    return listenerIn(*rows, address, port, error, listens);
}

} // namespace platform
