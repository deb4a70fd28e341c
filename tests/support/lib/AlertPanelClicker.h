#pragma once

// For GUI tests only: needs Qt Widgets.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Clicks the button titled `title` on the alert panel as soon as the panel is
// on screen. The panel runs its own modal loop, whose timers still fire, so
// the click comes from there; call this just before the question is asked.
// seen, when given, is shown the panel just before the click.
inline void clickAlertButtonWhenShown(const QString &title, std::function<void(QWidget *panel)> seen = {})
{
    auto *timer = new QTimer(qApp);
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, title, waited, seen] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (!top->isVisible() || !top->inherits("OVAlertCenterWindow"))
                continue;
            for (QPushButton *button : top->findChildren<QPushButton *>()) {
                if (button->isVisible() && button->text().replace(QStringLiteral("&&"), QStringLiteral("&")) == title) {
                    timer->deleteLater();
                    timer->stop();
                    if (seen)
                        seen(top);
                    button->click();
                    return;
                }
            }
        }
        if (waited->elapsed() > 20000) {
            ADD_FAILURE() << "No alert panel with a button \"" << title.toStdString() << "\" came up";
            timer->deleteLater();
            timer->stop();
        }
    });
    timer->start();
}
