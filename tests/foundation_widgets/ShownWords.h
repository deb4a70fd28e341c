#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>

// What a person reads in a window, judged without looking at it:
//   twins(window)       the same words twice near each other on one row (a
//                       switch's title and the label after it, a bar's
//                       percentage and a field after the figures beside it);
//   cutLabels(window)   a label whose box is lower than its text;
//   labelsOverNothing   a label naming a control that is not shown.
// Each answers a line per fault, empty when the window reads well; faults()
// asks all three.
namespace ShownWords {

// The words a widget shows: a label's plain text, a bar's percentage, and
// the "text" of any other widget (buttons, fields, and a control that draws
// its own text and offers it so).
inline QString wordsOf(const QWidget *widget)
{
    if (const auto *bar = qobject_cast<const QProgressBar *>(widget))
        return bar->isTextVisible() ? bar->text() : QString();
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        if (!label->pixmap().isNull())
            return QString();
        if (label->textFormat() == Qt::RichText
            || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()))) {
            QTextDocument document;
            document.setHtml(label->text());
            return document.toPlainText();
        }
        return label->text();
    }
    const QVariant text = widget->property("text");
    return text.typeId() == QMetaType::QString ? text.toString() : QString();
}

// "25 %" and "25%" read the same.
inline QString normalized(const QString &words)
{
    QString out;
    for (const QChar c : words) {
        if (!c.isSpace())
            out += c.toLower();
    }
    return out;
}

inline QRect inWindow(const QWidget *widget, const QWidget *window)
{
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

inline bool isShown(const QWidget *widget)
{
    return widget->isVisible() && !widget->visibleRegion().isEmpty();
}

// How far apart on one row the same words still read as said twice (a
// value in its bar and again after the figures beside it).
constexpr int kTwinGap = 240;

// Words with a letter or a digit: two "?" buttons are two buttons.
inline bool saysSomething(const QString &words)
{
    return std::any_of(words.cbegin(), words.cend(), [](QChar c) { return c.isLetterOrNumber(); });
}

inline QStringList twins(const QWidget *window)
{
    QList<const QWidget *> worded;
    for (const QWidget *widget : window->findChildren<QWidget *>()) {
        if (isShown(widget) && saysSomething(wordsOf(widget)))
            worded << widget;
    }
    QStringList found;
    for (const QWidget *a : std::as_const(worded)) {
        for (const QWidget *b : std::as_const(worded)) {
            if (a == b || a->isAncestorOf(b) || b->isAncestorOf(a) || normalized(wordsOf(a)) != normalized(wordsOf(b)))
                continue;
            const QRect left = inWindow(a, window);
            const QRect right = inWindow(b, window);
            const int shared = std::min(left.bottom(), right.bottom()) - std::max(left.top(), right.top());
            const bool oneRow = shared * 2 >= std::min(left.height(), right.height());
            const int gap = right.left() - left.right();
            if (oneRow && gap >= -2 && gap <= kTwinGap)
                found << QStringLiteral("\"%1\" (%2) and \"%3\" (%4) side by side")
                             .arg(wordsOf(a), QString::fromLatin1(a->metaObject()->className()), wordsOf(b),
                                  QString::fromLatin1(b->metaObject()->className()));
        }
    }
    return found;
}

inline QStringList cutLabels(const QWidget *window)
{
    QStringList found;
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        if (!isShown(label) || wordsOf(label).trimmed().isEmpty())
            continue;
        const int needed = label->wordWrap() ? label->heightForWidth(label->width())
                                             : label->minimumSizeHint().height();
        if (label->height() + 1 < needed)
            found << QStringLiteral("label \"%1\" cut: %2 high of %3")
                         .arg(wordsOf(label).left(40))
                         .arg(label->height())
                         .arg(needed);
    }
    return found;
}

inline QStringList labelsOverNothing(const QWidget *window)
{
    QStringList found;
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        if (isShown(label) && label->buddy() && !label->buddy()->isVisible())
            found << QStringLiteral("label \"%1\" names a control that is not shown").arg(wordsOf(label));
    }
    return found;
}

inline QStringList faults(const QWidget *window)
{
    return twins(window) + cutLabels(window) + labelsOverNothing(window);
}

} // namespace ShownWords
