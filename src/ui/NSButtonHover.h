#pragma once

#include <QPushButton>

// A button that shows the pointing hand over itself, except the one tagged
// 567 while it is disabled. The button tagged 99999 swaps its image when the
// mouse enters and leaves.
class NSButtonHover : public QPushButton {
    Q_OBJECT
public:
    static constexpr int kNoHandWhenDisabledTag = 567;
    static constexpr int kSwapsImageTag = 99999;

    explicit NSButtonHover(QWidget *parent = nullptr);

    int tag() const { return mTag; }
    void setTag(int tag);
    // Whether the hand shows now.
    bool showsPointingHand() const;
    // The image of a name that the bundle's string table maps to a file.
    static QIcon imageNamedByKey(const QString &key);

protected:
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resetCursorRects();

private:
    int mTag = 0;
};
