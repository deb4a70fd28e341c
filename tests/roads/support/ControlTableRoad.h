#pragma once

#include "Road.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <algorithm>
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
// A row may instead read its outcome as a text, named in a failure with what
// it read (the act comes second in these rows):
//
//   {"Frequency", [&] { choose("Frequency", "30 Minutes"); save(); }, "the protection file's frequency",
//    [&] { return said(cdpFile, "Frequency"); }, "30"},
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
        // The outcome read as a text: where it is judged, what it must come to.
        Row(QString name, std::function<void()> act, const QString &judged, std::function<QString()> reading,
            const QString &expected, bool changes = true)
            : name(std::move(name))
            , outcome(QStringLiteral("%1 reads \"%2\"").arg(judged, expected))
            , act(std::move(act))
            , reading(std::move(reading))
            , changes(changes)
        {
            holds = [read = this->reading, expected] { return read() == expected; };
        }
        QString name;
        QString outcome;
        std::function<bool()> holds;
        // What a user does; pressing the control by its name when empty.
        std::function<void()> act;
        QAccessible::Role role = QAccessible::NoRole;
        // Brings the control into view first (the view it is on, say).
        std::function<void()> prepare;
        // The outcome as a text, for the failure message.
        std::function<QString()> reading;
        // False for a control that has nothing to change (a menu of one
        // item): its outcome holds before and after the act.
        bool changes = true;
    };

protected:
    void reachEach(const QList<Row> &rows)
    {
        for (const Row &row : rows) {
            if (row.prepare)
                row.prepare();
            // The messages are made only on a failure: a reading may act
            // (answer a question, say), and must be read only when due.
            if (row.changes && row.holds())
                check(false, QStringLiteral("\"%1\": %2 before it was acted on").arg(row.name, row.outcome));
            if (!row.changes && !row.holds())
                check(false, QStringLiteral("\"%1\": not so that %2 before it was acted on%3")
                                 .arg(row.name, row.outcome, readingOf(row)));
            if (row.act)
                row.act();
            else
                press(row.name, row.role);
            if (!waitForCondition(row.holds))
                check(false, QStringLiteral("\"%1\": not so that %2%3; shown:\n%4")
                                 .arg(row.name, row.outcome, readingOf(row), ScreenReader::describeShown()));
        }
    }

    // The names of the controls a user acts on that the view holding the
    // control named near shows, for holding them against a table.
    QStringList shownControlNames(const QString &near)
    {
        QStringList names;
        for (QAccessibleInterface *shown : ScreenReader::shownControls(viewHolding(near))) {
            const QAccessible::Role role = shown->role();
            const bool acted = role == QAccessible::PushButton || role == QAccessible::CheckBox
                            || role == QAccessible::RadioButton || role == QAccessible::ComboBox
                            || role == QAccessible::EditableText || role == QAccessible::SpinBox
                            || role == QAccessible::Slider || role == QAccessible::PageTab
                            || role == QAccessible::Table || role == QAccessible::Tree
                            || role == QAccessible::List || role == QAccessible::ButtonMenu;
            if (acted && !names.contains(ScreenReader::nameOf(shown)))
                names << ScreenReader::nameOf(shown);
        }
        return names;
    }
    // Every control that view shows has a row of the table, or is named
    // among those with their rows elsewhere.
    void expectARowForEveryControl(const QString &near, const QList<Row> &rows, const QStringList &elsewhere = {})
    {
        QStringList missing;
        for (const QString &name : shownControlNames(near)) {
            const bool listed = std::any_of(rows.cbegin(), rows.cend(), [&name](const Row &row) { return row.name == name; });
            if (!listed && !elsewhere.contains(name))
                missing << name;
        }
        EXPECT_TRUE(missing.isEmpty()) << "controls with no row: " << missing.join(QStringLiteral(", ")).toStdString();
    }
    // The main window's view that holds the control: the nearest widget
    // above it named as a view.
    QAccessibleInterface *viewHolding(const QString &near)
    {
        QAccessibleInterface *within = nullptr;
        for (QAccessibleInterface *up = find(near); up && up->object(); up = up->parent()) {
            const QWidget *widget = qobject_cast<QWidget *>(up->object());
            if (widget && widget->objectName().endsWith(QLatin1String("View"))) {
                within = up;
                break;
            }
        }
        check(within != nullptr, QStringLiteral("no view holds \"%1\"").arg(near));
        return within;
    }
    // Whether the control takes actions now, as a screen reader tells.
    QString enabledState(const QString &name)
    {
        return find(name)->state().disabled ? QStringLiteral("disabled") : QStringLiteral("enabled");
    }
    // Whether the control shows ticked.
    bool ticked(const QString &name) { return find(name)->state().checked; }

    static QString readingOf(const Row &row)
    {
        return row.reading ? QStringLiteral(" (it reads \"%1\")").arg(row.reading()) : QString();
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
