#pragma once

// A view's road table: a row per control a user sees, with what a user does
// to it and what must follow outside the application (a file read back with
// libplist, what the daemon or the monitor had, what the screen shows).

#include "SettingsRoads.h"

#include <QDateTime>
#include <QStringList>

#include <functional>

struct ControlRow {
    // The control, by the name a screen reader reads.
    QString name;
    // What a user does, through the control's accessible actions only.
    std::function<void()> act;
    // Where the outcome is judged, for the failure message.
    QString judged;
    // The outcome as it stands, read outside the application.
    std::function<QString()> outcome;
    QString expected;
    // False for a control that has nothing to change (a menu of one item):
    // the outcome then holds before and after the act.
    bool changes = true;
};

class SettingsControlTable : public SettingsRoads {
protected:
    // Each row in order: the outcome differs from the expected one before
    // the act (so the check can fail), and comes to it after.
    void runRows(const QList<ControlRow> &rows)
    {
        for (const ControlRow &row : rows) {
            SCOPED_TRACE(row.name.toStdString());
            const QString before = row.outcome();
            if (!row.changes)
                EXPECT_EQ(before, row.expected) << row.judged.toStdString();
            else
                EXPECT_NE(before, row.expected) << "\"" << row.name.toStdString() << "\": " << row.judged.toStdString()
                                            << " shows \"" << before.toStdString()
                                            << "\" already before the act; the check could not fail";
            row.act();
            QString after;
            EXPECT_TRUE(waitForCondition([&] {
                after = row.outcome();
                return after == row.expected;
            })) << "\""
                << row.name.toStdString() << "\": " << row.judged.toStdString() << " shows \"" << after.toStdString()
                << "\", not \"" << row.expected.toStdString() << "\"";
        }
    }

    // The names of the controls a user acts on that the view holding near
    // shows, for holding them against a table.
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
    // Every control the view shows has a row of the table.
    void expectARowForEveryControl(const QString &near, const QList<ControlRow> &rows, const QStringList &elsewhere = {})
    {
        QStringList missing;
        for (const QString &name : shownControlNames(near)) {
            const bool listed = std::any_of(rows.cbegin(), rows.cend(), [&name](const ControlRow &row) {
                return row.name == name;
            });
            if (!listed && !elsewhere.contains(name))
                missing << name;
        }
        EXPECT_TRUE(missing.isEmpty()) << "controls with no row: " << missing.join(QStringLiteral(", ")).toStdString();
    }

    // What the texts of a file say, for a row's outcome.
    static QString said(const QVariant &value)
    {
        switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("yes") : QStringLiteral("no");
        case QMetaType::QDateTime:
            return value.toDateTime().toLocalTime().toString(QStringLiteral("HH:mm"));
        case QMetaType::QVariantList: {
            QStringList parts;
            for (const QVariant &part : value.toList())
                parts << said(part);
            return parts.join(QLatin1Char(','));
        }
        default:
            return value.isValid() ? value.toString() : QStringLiteral("<none>");
        }
    }
    // A value stored as a boolean or an integer 0/1, as a yes or no.
    static QString yesNo(const QVariant &value)
    {
        if (!value.isValid())
            return QStringLiteral("<none>");
        return value.toLongLong() != 0 || value.toString() == QLatin1String("true") ? QStringLiteral("yes")
                                                                                      : QStringLiteral("no");
    }
    // Whether the control takes actions now, as a screen reader tells.
    QString enabledState(const QString &name)
    {
        return find(name)->state().disabled ? QStringLiteral("disabled") : QStringLiteral("enabled");
    }
    // Whether the control shows ticked.
    bool ticked(const QString &name) { return find(name)->state().checked; }
};
