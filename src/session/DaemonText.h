#pragma once

#include <QString>
#include <QVariant>

// Texts that come from the daemon (file names, states, account names) are
// as long as the daemon makes them. A frame may carry tens of megabytes, and
// laying out such a text in a label blocks the window for seconds: values
// are capped where a message is read, and cut again to what a label shows
// before they reach a widget.
namespace DaemonText {

// More than any path or state that a view reads, far less than a frame holds.
inline constexpr int kMaxLength = 4096;
// About what a one-line label of the progress panel shows.
inline constexpr int kShownLength = 200;

// The text cut in the middle to maxLength characters with "…", keeping both
// ends (a path's folder and its file name); shorter texts as they are.
QString elided(const QString &text, int maxLength = kShownLength);

// The value with every string in it (in lists and dictionaries too) cut to
// kMaxLength.
QVariant capped(const QVariant &value);

} // namespace DaemonText
