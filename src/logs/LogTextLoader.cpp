/*
 * Prepares a log file's text for display and works out which stretches of it are links. `load()`
 * reads the file: a small one is decoded whole and, for a summary, passed through `summaryText()`;
 * a larger one is cut and gets one link to the full file. Link positions count characters of the
 * final text, so they are taken after the text has its last form up to that point.
 */
#include "logs/LogTextLoader.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/TextFormat.h"

#include <QFile>
#include <QStringDecoder>

namespace LogTextLoader {

namespace {

const QString kExcludedPhrase = QStringLiteral("Click here to view excluded files / folders");
const QString kCutOffPhrase = QStringLiteral("Click here to edit the cut-off time");
const QString kClickHere = QStringLiteral("Click here");
const QString kReasonSentence =
    QStringLiteral("Reason: Missing permission for one or more files / folders in the backup set content.");
const QString kSomeFilesSentence = QStringLiteral("Some files / folders could not be backed up due to missing permissions.");

// Finds the phrase wherever it occurs and links just its "Click here" part: for a phrase at 40 the
// link starts at 40 and is 10 long.
void linkClickHere(LoadedLogText &loaded, const QString &phrase, const QString &target)
{
    for (qsizetype at = loaded.text.indexOf(phrase); at >= 0;
         at = loaded.text.indexOf(phrase, at + phrase.size())) {
        const qsizetype word = loaded.text.mid(at, phrase.size()).indexOf(kClickHere, 0, Qt::CaseInsensitive);
        if (word >= 0)
            loaded.links.append({at + word, kClickHere.size(), target});
    }
}

} // namespace

LoadedLogText summaryText(const QString &text)
{
    LoadedLogText loaded;
    loaded.text = text;
    // These phrases win: a text holding one of them returns here without the permission sentence
    // being looked at.
    if (text.contains(kExcludedPhrase) || text.contains(kCutOffPhrase)) {
        linkClickHere(loaded, kExcludedPhrase, QStringLiteral("Preferences"));
        linkClickHere(loaded, kCutOffPhrase, QStringLiteral("Scheduler"));
        // The two passes append phrase by phrase; sorting restores the order of the text.
        std::sort(loaded.links.begin(), loaded.links.end(),
                  [](const auto &a, const auto &b) { return a.start < b.start; });
        return loaded;
    }
    if (!text.contains(kReasonSentence) && !text.contains(kSomeFilesSentence))
        return loaded;
    const QString grant = TextFormat::fill(QStringLiteral("Grant full disk access to %@."),
                                           {HCLocalizedString(QStringLiteral("ApplicationName"))});
    const QString how = TextFormat::fill(
        QStringLiteral(" To enable access, add %@ and %@ under Full Disk Access in Security and Privacy pane from System Preferences."),
        {HCLocalizedString(QStringLiteral("ApplicationExecName")), HCLocalizedString(QStringLiteral("DaemonExecName"))});
    QString shown = text;
    shown.replace(kReasonSentence, kReasonSentence + QLatin1Char(' ') + grant);
    shown.replace(kSomeFilesSentence, kSomeFilesSentence + QLatin1Char(' ') + grant);
    shown.remove(how);
    loaded.text = shown;
    // Searched in the finished text, since the insertions and the removal above shift positions.
    for (qsizetype at = shown.indexOf(grant); at >= 0; at = shown.indexOf(grant, at + grant.size()))
        loaded.links.append({at, grant.size(), QStringLiteral("FDA")});
    return loaded;
}

LoadedLogText load(const QString &path, bool isSummary)
{
    LoadedLogText loaded;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return loaded;
    if (file.size() <= kClipBytes) {
        // Stateless decoding counts a character broken off at the end as an error, and bad UTF-8
        // gives an empty result.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // Storing into a QString runs the decoding, so `hasError()` is asked after it.
        const QString text = decoder.decode(file.readAll());
        if (decoder.hasError())
            return loaded;
        return isSummary ? summaryText(text) : LoadedLogText{text, {}, false};
    }
    // The cut may fall inside a character: the decoder keeps the partial
    // character back instead of spoiling the whole text.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(file.read(kClipBytes));
    if (decoder.hasError())
        text = QStringLiteral(" ");
    loaded.clipped = true;
    loaded.text = text + QStringLiteral("... \n [Log clipped]  ");
    const QString view = HCLocalizedString(QStringLiteral("View entire log"));
    // The link starts at the present end of the text, so it must be recorded before the label is
    // appended.
    loaded.links.append({loaded.text.size(), view.size(), path});
    loaded.text += view;
    return loaded;
}

} // namespace LogTextLoader
