#pragma once

class QWidget;

namespace CenteredWindow {

// Gives a window the frame the application keeps for it, or centres it on
// the primary screen when there is none.
void place(QWidget *window);

} // namespace CenteredWindow
