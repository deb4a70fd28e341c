/*
 * Turns a candidate list file into rich text for the list window, together with a SHA-256 digest
 * of the whole file. forListFile reads the head for display and leaves the digest to digestOfFile,
 * so a later digestOfFile call gives a comparable value. If the file can't be opened or hashed,
 * read stays false and there is no text.
 */
#include "backup/CleanupListText.h"

#include "foundation/config/HCLocalizedString.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringDecoder>
#include <QUrl>

namespace {

QString preformatted(const QString &text)
{
    return QStringLiteral("<pre style=\"white-space: pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</pre>");
}

} // namespace

QString CleanupListText::htmlForPlainText(const QString &text)
{
    return preformatted(text);
}

QByteArray CleanupListText::digestOfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return hash.result();
}

CleanupListText::Shown CleanupListText::forListFile(const QString &path)
{
    Shown shown;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return shown;
    // One byte past the limit tells the cases apart: 409600 bytes are shown whole, 409601 are
    // clipped.
    QByteArray head = file.read(kClipBytes + 1);
    shown.digest = digestOfFile(path);
    if (shown.digest.isEmpty())
        return shown;
    shown.read = true;
    if (head.size() <= kClipBytes) {
        shown.html = preformatted(QString::fromUtf8(head));
        return shown;
    }
    shown.clipped = true;
    // Whole lines only, so that no character is cut in two.
    head.truncate(kClipBytes);
    // Without a line break in the head this is -1 + 1 = 0, which leaves just the note and the
    // link.
    head.truncate(head.lastIndexOf('\n') + 1);
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(head);
    if (decoder.hasError()) {
        shown.html = QStringLiteral(" ");
        return shown;
    }
    shown.html = preformatted(text + QStringLiteral("... \n [File List clipped]  "))
        + QStringLiteral("<a href=\"%1\" style=\"color: blue; text-decoration: underline\">%2</a>")
              .arg(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toHtmlEscaped(),
                   HCLocalizedString(QStringLiteral("View entire File List")).toHtmlEscaped());
    return shown;
}
