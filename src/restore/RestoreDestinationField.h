#pragma once

#include <QLineEdit>

// The restore destination's read-only field. A path wider than the field is
// shown cut in the middle, so that its start and the folder's own name both
// show; the whole path is its text (what a screen reader reads as its
// value), its tool tip and its accessible description. With the focus, the
// field shows the whole text, to be scrolled and copied.
class RestoreDestinationField : public QLineEdit {
    Q_OBJECT
public:
    explicit RestoreDestinationField(QWidget *parent = nullptr);

    // What the field shows now, as a person reads it.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textRect() const;
};
