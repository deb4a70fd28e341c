#pragma once

class QLabel;
class QPixmap;

// The administrator's lock icon, drawn: the application ships no image
// files. "lock_new" is the dark padlock for light backgrounds,
// "lock_icon_white" the white one for dark backgrounds; the name the icon
// stands for is kept in the label's property "imageName".
namespace LockImage {

QPixmap pixmap(bool white = false);
void set(QLabel *icon, bool white);

} // namespace LockImage
