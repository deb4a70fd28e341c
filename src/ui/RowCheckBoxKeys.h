#pragma once

#include <QObject>

// Space (or Select) on the current row of a list, table or tree ticks or
// unticks that row's check box, as a click on the box does. The views' own
// cells answer only the mouse; installed once on the application, this
// gives every view with check boxes the keyboard a keyboard or screen-reader
// user reaches it with.
class RowCheckBoxKeys : public QObject {
public:
    explicit RowCheckBoxKeys(QObject *parent = nullptr);

    // Installs one on the application.
    static void install();

    bool eventFilter(QObject *watched, QEvent *event) override;
};
