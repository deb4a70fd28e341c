#pragma once

// What the scheduler, settings and bandwidth roads share: the files they
// judge by (read back with libplist, not with the application's own
// reader), the daemon's notices by channel and what a question says.

#include "ControlTableRoad.h"
#include "PlistReadBack.h"

#include "foundation/config/ApplicationFile.h"
#include "session/SessionValues.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QScrollArea>
#include <QWidget>

class SettingsRoads : public ControlTableRoad {
protected:
    // The account the stand-ins serve, as the service names it.
    static inline const QString kAccount = QStringLiteral("alice");

    // The jobs of the account in the archive the monitor reads, of one
    // backup type (0 online, 1 local, 2 network drive), each with its
    // archived fields, read with libplist.
    QList<QVariantMap> archivedJobs(int backupType) const
    {
        QList<QVariantMap> jobs;
        const QString archive = applicationFile(ApplicationFile::SchedulerSettingsFile);
        for (const QVariant &element : PlistReadBack::unarchived(archive, QStringLiteral("Schedules")).toList()) {
            const QVariantMap job = element.toMap();
            if (job.value(QStringLiteral("$classname")) == QStringLiteral("OrvaneScheduleItem")
                && job.value(QStringLiteral("orvaneUserName")) == kAccount
                && job.value(QStringLiteral("backupType")).toInt() == backupType)
                jobs << job;
        }
        return jobs;
    }
    // The account's notification choices as the scheduler keeps them.
    static QVariantMap notificationDetails()
    {
        return PlistReadBack::dictionary(SessionValues::keyPath(QStringLiteral("NotificationDetailsFilePath"), kAccount));
    }
    // The account's entry of a file keyed by account.
    QVariantMap entryOf(int applicationFileNumber) const
    {
        return PlistReadBack::dictionary(applicationFile(applicationFileNumber)).value(kAccount).toMap();
    }
    // What a file says, for a row's reading.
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
    // "RemoteManage" notices of the channel the daemon has had.
    int remoteManage(const QString &channel) const
    {
        int count = 0;
        for (const QVariantMap &data : daemonData(QStringLiteral("RemoteManage")))
            count += data.value(QStringLiteral("ChannelType")).toString() == channel ? 1 : 0;
        return count;
    }
    // The words of the window in front (a question, an alert).
    static QString frontText()
    {
        QWidget *front = QApplication::activeModalWidget();
        QStringList words;
        for (QAccessibleInterface *shown :
             ScreenReader::shownControls(front ? QAccessible::queryAccessibleInterface(front) : nullptr)) {
            if (shown->role() == QAccessible::StaticText)
                words << ScreenReader::nameOf(shown);
        }
        return words.join(QLatin1Char('\n'));
    }
    // Arms the answer to the next alert that offers the button, keeping what
    // it said.
    void answerAlert(const QString &button, QString *said)
    {
        whenShown(button, [this, button, said] {
            *said = frontText();
            press(button);
        });
    }
    // Every control shown in the view that holds the control named near (or
    // in the window in front) has a name a listener can use.
    void expectEveryControlNamed(const QString &near = QString())
    {
        QAccessibleInterface *within = nullptr;
        if (near.isEmpty()) {
            if (QWidget *front = QApplication::activeModalWidget())
                within = QAccessible::queryAccessibleInterface(front);
        } else {
            within = viewHolding(near);
        }
        const QStringList unnamed = ScreenReader::unnamedControls(within);
        EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QLatin1Char('\n')).toStdString();
    }
    // The controls of the main window's shown view that a user cannot see
    // whole at the window's size: a part outside the window or outside the
    // width of the area that scrolls it, or a text the control is too narrow
    // to show.
    QStringList cutControls(const QString &near)
    {
        QStringList cut;
        QAccessibleInterface *within = viewHolding(near);
        QWidget *window = ScreenReader::widgetOf(within)->window();
        for (QAccessibleInterface *shown : ScreenReader::shownControls(within)) {
            QWidget *widget = ScreenReader::widgetOf(shown);
            if (!widget || !ScreenReader::isUserControl(shown) || widget->visibleRegion().isEmpty())
                continue;
            const QString name = QStringLiteral("%1 \"%2\"").arg(ScreenReader::roleName(shown->role()),
                                                                  ScreenReader::nameOf(shown));
            QRect bounds = window->rect();
            for (QWidget *up = widget->parentWidget(); up && up != window; up = up->parentWidget()) {
                if (auto *area = qobject_cast<QScrollArea *>(up)) {
                    // Scrolled up and down, never sideways.
                    const QRect port(area->viewport()->mapTo(window, QPoint()), area->viewport()->size());
                    bounds.setLeft(qMax(bounds.left(), port.left()));
                    bounds.setRight(qMin(bounds.right(), port.right()));
                }
            }
            const QRect rect(widget->mapTo(window, QPoint()), widget->size());
            if (rect.left() < bounds.left() || rect.right() > bounds.right()
                || (rect.bottom() > window->rect().bottom() && bounds == window->rect()))
                cut << QStringLiteral("%1 lies at %2,%3 %4x%5 outside %6,%7 %8x%9")
                           .arg(name).arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height())
                           .arg(bounds.x()).arg(bounds.y()).arg(bounds.width()).arg(bounds.height());
            // A title with its picture and the least room a style keeps
            // around them; a label as it asks to be.
            if (const auto *button = qobject_cast<const QAbstractButton *>(widget); button && !button->text().isEmpty()) {
                const int needed = button->fontMetrics().horizontalAdvance(button->text())
                                 + (button->icon().isNull() ? 0 : button->iconSize().width() + 4) + 6;
                if (needed > button->width())
                    cut << QStringLiteral("%1 is %2 px wide of %3").arg(name).arg(button->width()).arg(needed);
            } else if (const auto *label = qobject_cast<const QLabel *>(widget);
                       label && !label->wordWrap() && !label->text().isEmpty() && label->pixmap().isNull()
                       && label->sizeHint().width() > label->width() + 1) {
                cut << QStringLiteral("%1 is %2 px wide of %3").arg(name).arg(label->width()).arg(label->sizeHint().width());
            }
        }
        return cut;
    }
    // Every control of the view that holds the control named near is named
    // and shown whole at the main window's default size.
    void expectNamedAndWhole(const QString &near)
    {
        QWidget *window = ScreenReader::widgetOf(find(near))->window();
        EXPECT_EQ(window->size(), QSize(1100, 700));
        expectEveryControlNamed(near);
        const QStringList cut = cutControls(near);
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
    }
    // Presses the button once it takes presses again, as a user waits for
    // a Save that was just pressed to come back.
    void pressOnceEnabled(const QString &name)
    {
        check(waitForCondition([&] { return !find(name)->state().disabled; }),
              QStringLiteral("\"%1\" stays disabled").arg(name));
        press(name);
    }
    // The questions and alerts the application put to the user since the
    // trace had that many lines.
    QStringList askedSince(qsizetype lines) const
    {
        QStringList asked;
        const QStringList trace = applicationTrace().split(QLatin1Char('\n'));
        for (qsizetype i = lines; i < trace.size(); ++i) {
            const qsizetype at = trace.at(i).indexOf(QLatin1String("Asking the user: "));
            if (at >= 0)
                asked << trace.at(i).mid(at + 17).trimmed();
        }
        return asked;
    }
    // The whole lines of the trace written so far.
    qsizetype traceLines() const { return applicationTrace().count(QLatin1Char('\n')); }
    // The application's windows on screen.
    static QStringList shownWindows()
    {
        QStringList shown;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window->windowType() != Qt::ToolTip)
                shown << QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(window->metaObject()->className()),
                                                         window->objectName());
        }
        return shown;
    }
};
