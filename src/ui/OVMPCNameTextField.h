#pragma once

#include <QLineEdit>

// The computer-name field. Nothing can be pasted into it: not by shortcut,
// context menu, middle-click selection or drop. The system clipboard is
// left alone, so what the user copied elsewhere stays.
class OVMPCNameTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit OVMPCNameTextField(QWidget *parent = nullptr);

    static bool isPasteKey(const QKeyEvent *event);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};
