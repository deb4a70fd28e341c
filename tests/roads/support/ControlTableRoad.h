#pragma once

#include "Road.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <functional>
#include <utility>

// A view's road table: a row per control a user sees there, with what a user
// does to it and what must follow outside the application (at the daemon,
// the utility, the web service, on disk, in the opener or on screen).
//
//   reachEach({
//       {"Forgot Password?", "the reset page opens", [&] { return opened(resetPage); }},
//       {"Remember me", "the file forgets the password", remembered, [&] { toggle("Remember me"); }},
//   });
//
// A row's outcome must not hold before its action, so that a control that
// does nothing fails its row.
class ControlTableRoad : public Road {
public:
    struct Row {
        Row(QString name, QString outcome, std::function<bool()> holds, std::function<void()> act = {},
            QAccessible::Role role = QAccessible::NoRole, std::function<void()> prepare = {})
            : name(std::move(name))
            , outcome(std::move(outcome))
            , holds(std::move(holds))
            , act(std::move(act))
            , role(role)
            , prepare(std::move(prepare))
        {
        }
        QString name;
        QString outcome;
        std::function<bool()> holds;
        // What a user does; pressing the control by its name when empty.
        std::function<void()> act;
        QAccessible::Role role = QAccessible::NoRole;
        // Brings the control into view first (the view it is on, say).
        std::function<void()> prepare;
    };

protected:
    void reachEach(const QList<Row> &rows)
    {
        for (const Row &row : rows) {
            if (row.prepare)
                row.prepare();
            check(!row.holds(), QStringLiteral("\"%1\": %2 before it was acted on").arg(row.name, row.outcome));
            if (row.act)
                row.act();
            else
                press(row.name, row.role);
            check(waitForCondition(row.holds),
                  QStringLiteral("\"%1\": not so that %2; shown:\n%3").arg(row.name, row.outcome, ScreenReader::describeShown()));
        }
    }

    // The names that more than one shown control a user acts on share
    // under within: a screen reader cannot tell them apart.
    static QStringList sharedNames(QAccessibleInterface *within)
    {
        QHash<QString, int> counts;
        for (QAccessibleInterface *control : ScreenReader::shownControls(within)) {
            // A menu bar's items are the application's, not the view's.
            if (!ScreenReader::isUserControl(control) || control->role() == QAccessible::StaticText
                || control->role() == QAccessible::Link || control->role() == QAccessible::MenuItem)
                continue;
            const QString name = ScreenReader::nameOf(control);
            if (!name.isEmpty())
                ++counts[name];
        }
        QStringList shared;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            if (it.value() > 1)
                shared << it.key();
        }
        shared.sort();
        return shared;
    }

    // Whether the opener was handed a page, since count pages were.
    bool openedSince(qsizetype count, const QUrl &page) const
    {
        const QList<QUrl> pages = openedPages();
        return pages.mid(count).contains(page);
    }
};
