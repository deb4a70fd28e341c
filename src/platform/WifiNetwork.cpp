/*
 * Finds the wireless interface, its IPv4 gateway and the name of its network. The interface name
 * is the key to the rest: callers get it first and pass it to the gateway and network name
 * queries, which answer an empty name with an empty text. The first two read kernel files whose
 * paths can be overridden for the whole process, while the network name comes from running a
 * client program and parsing its output.
 */
#include "platform/WifiNetwork.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>

namespace platform {

namespace {

QString &netRootOverride()
{
    static QString root;
    return root;
}

QString &routeOverride()
{
    static QString path;
    return path;
}

} // namespace

QString WifiNetwork::netClassRoot()
{
    return netRootOverride().isEmpty() ? QStringLiteral("/sys/class/net") : netRootOverride();
}

QString WifiNetwork::routeTablePath()
{
    return routeOverride().isEmpty() ? QStringLiteral("/proc/net/route") : routeOverride();
}

void WifiNetwork::setRootsOverride(const QString &netClassRoot, const QString &routeTable)
{
    // Both paths are replaced together; an empty one brings back the system path for that item.
    netRootOverride() = netClassRoot;
    routeOverride() = routeTable;
}

void WifiNetwork::clearRootsOverride()
{
    setRootsOverride(QString(), QString());
}

QString WifiNetwork::interfaceName()
{
    const QDir root(netClassRoot());
    // Sorted by name, so with several wireless interfaces the choice does not depend on the
    // folder's own order.
    const QStringList names = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString &name : names) {
        const QString folder = root.filePath(name);
        if (QFileInfo::exists(folder + QStringLiteral("/wireless")) || QFileInfo::exists(folder + QStringLiteral("/phy80211")))
            return name;
    }
    return QString();
}

QString WifiNetwork::defaultGateway(const QString &interfaceName)
{
    if (interfaceName.isEmpty())
        return QString();
    QFile table(routeTablePath());
    if (!table.open(QIODevice::ReadOnly))
        return QString();
    return gatewayFromRouteTable(table.readAll(), interfaceName);
}

QString WifiNetwork::gatewayFromRouteTable(const QByteArray &table, const QString &interfaceName)
{
    // Columns: Iface Destination Gateway Flags ...; addresses are the
    // kernel's network-order words printed in host order.
    constexpr uint kGatewayFlag = 0x2;
    QString gateway;
    const QList<QByteArray> lines = table.split('\n');
    // Starts at 1 because the first line holds the column titles.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
        if (fields.size() < 4 || QString::fromLatin1(fields.at(0)) != interfaceName)
            continue;
        bool okDestination = false;
        bool okGateway = false;
        bool okFlags = false;
        const uint destination = fields.at(1).toUInt(&okDestination, 16);
        const uint address = fields.at(2).toUInt(&okGateway, 16);
        const uint flags = fields.at(3).toUInt(&okFlags, 16);
        // A default route has destination 0; the flag must also say that the gateway column is in
        // use. Flags of 0003 pass, as 3 & 2 is not 0.
        if (!okDestination || !okGateway || !okFlags || destination != 0 || address == 0 || !(flags & kGatewayFlag))
            continue;
        // The lowest byte is the first number of the address: on a little-endian machine
        // "0101A8C0" gives C0, A8, 01, 01, which is 192.168.1.1.
        gateway = QStringLiteral("%1.%2.%3.%4")
                      .arg(address & 0xff)
                      .arg((address >> 8) & 0xff)
                      .arg((address >> 16) & 0xff)
                      .arg((address >> 24) & 0xff);
    }
    return gateway;
}

QStringList WifiNetwork::terseFields(const QString &line)
{
    QStringList fields;
    QString field;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        // The character after a backslash is taken as it is, so "yes:Cafe\:Bar" gives "yes" and
        // "Cafe:Bar". A lone backslash at the end of the line is kept.
        if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            field += line.at(++i);
        } else if (c == QLatin1Char(':')) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field has no ":" after it, so it is added here; an empty line therefore gives one
    // empty field.
    fields << field;
    return fields;
}

bool WifiNetwork::runClient(const QString &nmcliPath, const QStringList &arguments, QByteArray *output,
                            QString *problem, int timeoutMs)
{
    const auto fail = [problem](const QString &why) {
        if (problem)
            *problem = why;
        return false;
    };
    // A file path is expected: a bare command name would be looked up in the current folder, not
    // in PATH.
    if (nmcliPath.isEmpty() || !QFileInfo(nmcliPath).isExecutable())
        return fail(QStringLiteral("no network client"));
    QProcess process;
    // Error messages stay out of the output that callers parse.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(nmcliPath, arguments);
    // The limit applies to the start and to the run separately, so a call may take about twice
    // timeoutMs, plus up to a second after a kill.
    if (!process.waitForStarted(timeoutMs))
        return fail(QStringLiteral("the network client did not start"));
    // A client that reads its input sees the end of it at once instead of waiting.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Gives the killed process a moment to end before its QProcess is destroyed.
        process.waitForFinished(1000);
        return fail(QStringLiteral("the network client did not answer in time"));
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return fail(QStringLiteral("the network client failed (%1)").arg(process.exitCode()));
    // Written on success only; after a failure the caller's buffer is unchanged.
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

QString WifiNetwork::currentSsid(const QString &nmcliPath, const QString &interfaceName, int timeoutMs)
{
    if (interfaceName.isEmpty())
        return QString();
    QByteArray output;
    // The fields are asked for in the order the loop below reads them. "--rescan no" takes the
    // networks already known, as a new scan could use up the time limit.
    if (!runClient(nmcliPath,
                   {QStringLiteral("-t"), QStringLiteral("-f"), QStringLiteral("ACTIVE,SSID"), QStringLiteral("device"),
                    QStringLiteral("wifi"), QStringLiteral("list"), QStringLiteral("ifname"), interfaceName,
                    QStringLiteral("--rescan"), QStringLiteral("no")},
                   &output, nullptr, timeoutMs))
        return QString();
    for (const QString &line : QString::fromUtf8(output).split(QLatin1Char('\n'))) {
        const QStringList fields = terseFields(line);
        // The size check drops the empty line after the last newline; an active network without a
        // name is passed over.
        if (fields.size() >= 2 && fields.first() == QLatin1String("yes") && !fields.at(1).isEmpty())
            return fields.at(1);
    }
    return QString();
}

} // namespace platform
