#pragma once

#include <QColor>
#include <QPushButton>

// A button drawn as a flat colour swatch: one colour while up, another while
// pressed, with an optional rounded border; the title is drawn over it in the
// button's text colour. Until a swatch colour is set it draws as a plain
// push button.
class SwatchButton : public QPushButton {
    Q_OBJECT
public:
    explicit SwatchButton(QWidget *parent = nullptr);
    explicit SwatchButton(const QString &title, QWidget *parent = nullptr);

    // image: the swatch while up; alternateImage: while pressed.
    void setSwatches(const QColor &image, const QColor &alternateImage, int cornerRadius = 4);
    void setImageColor(const QColor &image);
    void setBorder(const QColor &color, qreal width);
    void setCornerRadius(int radius);

    QColor imageColor() const { return mImage; }
    QColor alternateImageColor() const { return mAlternate; }
    QColor borderColor() const { return mBorder; }
    qreal borderWidth() const { return mBorderWidth; }
    int cornerRadius() const { return mCornerRadius; }
    // The colour the title is drawn in.
    QColor titleColor() const;
    void setTitleColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor mImage;
    QColor mAlternate;
    QColor mBorder;
    QColor mTitle;
    qreal mBorderWidth = 0;
    int mCornerRadius = 4;
};
