/*
 * Keeps a button's cursor in step with its tag and enabled state, and swaps the icon of one tagged
 * button on hover. Whatever changes the tag or the enabled state has to end in resetCursorRects,
 * which applies the answer of showsPointingHand.
 */
#include "ui/NSButtonHover.h"

#include "foundation/config/HCLocalizedString.h"
#include "platform/MainBundle.h"

#include <QEvent>
#include <QFileInfo>
#include <QIcon>

NSButtonHover::NSButtonHover(QWidget *parent)
    : QPushButton(parent)
{
    resetCursorRects();
}

void NSButtonHover::setTag(int tag)
{
    mTag = tag;
    resetCursorRects();
}

bool NSButtonHover::showsPointingHand() const
{
    // Tag 567 disabled gives false; tag 567 enabled, or tag 0 disabled, gives true.
    return !(mTag == kNoHandWhenDisabledTag && !isEnabled());
}

void NSButtonHover::resetCursorRects()
{
    if (showsPointingHand())
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

QIcon NSButtonHover::imageNamedByKey(const QString &key)
{
    // The key is looked up first; the file name found is then split for the bundle, "a.b.png" into
    // "a.b" and "png".
    const QString name = HCLocalizedString(key);
    const QFileInfo file(name);
    const QString path = platform::MainBundle::pathForResource(file.completeBaseName(), file.suffix());
    return path.isEmpty() ? QIcon() : QIcon(path);
}

void NSButtonHover::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        resetCursorRects();
}

void NSButtonHover::enterEvent(QEnterEvent *event)
{
    QPushButton::enterEvent(event);
    if (mTag == kSwapsImageTag)
        setIcon(imageNamedByKey(QStringLiteral("ove_btn_small2.png")));
}

void NSButtonHover::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    if (mTag == kSwapsImageTag)
        setIcon(imageNamedByKey(QStringLiteral("ove_btn_small1.png")));
}
