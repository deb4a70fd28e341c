#pragma once

#include <QString>

#include <QColor>
#include <QWidget>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QHBoxLayout;

// A box that reports a click anywhere on it.
class ClickableBox : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// Small makers shared by the sign-in views.
namespace SignInControls {

// A flat button drawn as a link, named for lookups and tests.
QPushButton *linkButton(const QString &name);
// A red, centred, wrapping label that starts hidden and plain.
QLabel *errorLabel(const QString &name);
// Lays a sign-in form out: a centred column under a bold title with a help
// button beside it, and the create-account box along the bottom. Returns
// the column for the form's own rows.
QVBoxLayout *formColumn(QWidget *form, const QString &title, QPushButton *help, ClickableBox *bottom);
// The bottom box with its create-account link.
ClickableBox *bottomBox(const QString &name, QPushButton *createAccount);
// The user-name field, the account chooser's button (hidden) and the filled
// sign-in button.
QLineEdit *nameField();
// A password field of the usual width.
QLineEdit *secureField(const QString &name);
QPushButton *accountListButton(const QString &name);
QPushButton *signInButton(const QString &name);
// The text colour of a label or field.
void setTextColour(QWidget *widget, const QColor &colour);
// Puts the window in the middle of the primary screen.
void centreOnScreen(QWidget *window);
// An indefinite, thin progress bar that starts hidden.
QProgressBar *busyBar(const QString &name);
// The bold title of a key view.
QLabel *viewTitle(const QString &text);
// The Cancel and Continue buttons of a key view, right-aligned.
QHBoxLayout *cancelContinueRow(QPushButton **cancel, const QString &cancelName, QPushButton **next,
                               const QString &nextName);
// A control drawn faded (0.5) or whole (1); the value is kept in the
// "alphaValue" property.
void setAlphaValue(QWidget *widget, double alpha);
double alphaValue(const QWidget *widget);

} // namespace SignInControls
