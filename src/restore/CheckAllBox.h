#pragma once

#include <QCheckBox>
#include <QObject>
#include <QSignalBlocker>

#include <functional>

// The check-all box of a table of results. The user's change of it (a
// click, the space key, a screen reader's toggle) runs the view's handler;
// the view's own settings of its state, as the rows change, do not.
namespace CheckAllBox {

inline void set(QCheckBox *box, Qt::CheckState state, bool tristate)
{
    const QSignalBlocker quiet(box);
    box->setTristate(tristate);
    box->setCheckState(state);
}

inline void onUserChange(QCheckBox *box, QObject *context, std::function<void()> handler)
{
    QObject::connect(box, &QCheckBox::stateChanged, context, [handler = std::move(handler)](int) { handler(); });
}

} // namespace CheckAllBox
