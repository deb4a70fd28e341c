#pragma once

#include <QString>

#include <functional>
#include <memory>

class ExclusionFilePanel;
class QLineEdit;
class QWidget;
class RemoteViewController;
class Session;

// What the two trash views share: the machine label, their alerts and the
// restore destination's chooser.
namespace TrashViewCommon {

// "[My Orvane: %@ ]" with the user's machine folder name, else the computer's.
QString machineLabel(Session *session);

// A modal alert with "OK"; an empty title is the application's full name.
void alert(Session *session, const QString &message, const QString &title = QString());

// The destination chooser, opened on the label's folder. A usable folder goes
// to the label, the restore view and the "RestorePath" file; an unwritable one
// is refused; a cancel writes the label's folder to the file again.
void chooseDestination(Session *session, std::shared_ptr<ExclusionFilePanel> &panel, QWidget *parent,
                       QLineEdit *label, RemoteViewController *remote,
                       const std::function<bool(const QString &)> &writabilityTest);

} // namespace TrashViewCommon
