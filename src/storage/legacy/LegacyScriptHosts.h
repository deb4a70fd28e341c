#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// The web hosts of the legacy service's scripts and the path escapes those
// scripts expect. The fixed hosts are configuration keys.
class LegacyScriptHosts {
public:
    LegacyScriptHosts() = delete;

    struct Hosts {
        QString main;
        QString retry;
    };

    // The account's web host with every "web" turned into "app" as main
    // host and the web host itself as retry host, unless it is a fixed host.
    static Hosts forListing(const QString &webServerIP);
    static Hosts forDeleteAndFolderSize(const QString &webServerIP);
    static QString applicationHost(const QString &webServerIP);

    static QUrl scriptUrl(const QString &host, const QString &scriptPath);

    // "+" -> "plus_encode_mac", "&" -> "and_encode_mac" and, when asked,
    // "*" -> "star_encode_mac".
    static QString escapePath(const QString &path, bool escapeStar);

    // The text with every given secret replaced by "***" (also in its
    // percent-escaped forms), for error texts and traces.
    static QString redacted(QString text, const QStringList &secrets);
};
