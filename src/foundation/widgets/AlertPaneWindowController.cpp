/*
 * Shows an alert panel with up to three buttons, or a reverse variant with up to two, and reports
 * which button was pressed. Construction builds both windows on the main thread and lays out the
 * buttons of the chosen variant; a display call then fills in the message, fits the height and
 * shows the window. A modal display runs a nested event loop and returns the button's code, while
 * a non-modal one returns at once and the delegate gets the code later. The most recent panel and
 * the list of running sessions are shared by all panels, so that a new panel can put earlier ones
 * away.
 */
#include "foundation/widgets/AlertPaneWindowController.h"

#include "foundation/rules/MainWindowFrame.h"
#include "foundation/widgets/HCUtilityStyling.h"
#include "foundation/widgets/OVAlertCenterWindow.h"
#include "platform/MainThread.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QStyle>
#include <QTextDocumentFragment>
#include <QThread>

#include <cmath>
#include <optional>

namespace {

constexpr int kIconSize = 64;
// Buttons keep the layout's height; a long message moves their centre down.
constexpr double kButtonHeight = 28;

// The most recently created panel and the panels whose modal session runs,
// innermost last. Touched on the main thread only.
QPointer<AlertPaneWindowController> sMostRecentPanel;
QList<QPointer<AlertPaneWindowController>> sRunningSessions;

QString buttonText(const QString &title)
{
    // A "&" in a title is text, not a keyboard mnemonic.
    QString text = title;
    // "Save & Quit" becomes "Save && Quit", which Qt draws with a single "&".
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

double fittedButtonWidth(const QString &title)
{
    // A throwaway button gives the width in the current style and font. It is a widget, so this
    // must run on the main thread, as the layout calls that receive this function do.
    QPushButton probe;
    probe.setText(buttonText(title));
    return probe.sizeHint().width();
}

QRect toWindowRect(const QRectF &frame, double top)
{
    // Layout frames count y upwards from the bottom, widgets downwards from the top. With top 200,
    // a frame at y 20 and 30 high lands at 200 - 50 = 150.
    return QRectF(frame.x(), top - (frame.y() + frame.height()), frame.width(), frame.height()).toRect();
}

QRect toButtonRect(const QRectF &frame, double top)
{
    // The frame's centre is kept while its height is replaced. With top 200, a frame at y 20 and
    // 32 high has its centre at 164 from the top, so the button starts at 164 - 14 = 150.
    const double centreY = top - frame.center().y();
    return QRectF(frame.x(), centreY - kButtonHeight / 2, frame.width(), kButtonHeight).toRect();
}

std::optional<QPointF> originOverMainWindow(const QSize &panelSize)
{
    const auto saved =
        MainWindowFrame::savedFrame(MainWindowFrame::sharedIdentifier(MainWindowFrame::applicationIdentifier()));
    if (!saved)
        return std::nullopt;
    return MainWindowFrame::centredOrigin(*saved, QSizeF(panelSize));
}

QPixmap applicationIconPixmap()
{
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
    return icon.pixmap(kIconSize, kIconSize);
}

QPushButton *makeButton(QWidget *parent, const QString &title)
{
    auto *button = new QPushButton(buttonText(title), parent);
    button->setAutoDefault(false);
    return button;
}

// A label wraps only between words, so a word wider than the message (a
// long name or address without spaces) would run past the edge. Such a word
// gets a zero-width break after each character and wraps where the edge
// falls. Tags and entities of a rich text stay whole; a tag ends a word.
QString withBreaksInLongWords(const QString &text, bool rich, const QFontMetrics &metrics, int width)
{
    // parts holds the pieces of the current word as they stand in the source, shown the characters
    // they display. The width is measured on shown, so "&amp;" counts as one "&".
    QString result;
    QStringList parts;
    QString shown;
    const auto endWord = [&] {
        const bool tooWide = metrics.horizontalAdvance(shown) > width;
        // The break goes between pieces, never inside one: a too wide "a&amp;b" gets a break
        // before and after the entity, which itself stays intact.
        result += parts.join(tooWide ? QString(QChar(0x200B)) : QString());
        parts.clear();
        shown.clear();
    };
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        // A surrogate pair is one character on screen, so both halves move together; a break
        // between them would spoil it.
        qsizetype length = c.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        if (c.isSpace() || (rich && c == QLatin1Char('<'))) {
            endWord();
            if (c.isSpace()) {
                result += c;
                ++i;
                continue;
            }
            const qsizetype end = text.indexOf(QLatin1Char('>'), i);
            // A "<" that is never closed takes the whole rest of the text unchanged.
            length = end < 0 ? text.size() - i : end + 1 - i;
            result += text.mid(i, length);
            i += length;
            continue;
        }
        QString part = text.mid(i, length);
        QString looks = part;
        if (rich && c == QLatin1Char('&')) {
            const qsizetype end = text.indexOf(QLatin1Char(';'), i);
            // A semicolon more than 10 places on is taken as ordinary punctuation, and the "&"
            // then stands as a single character. In "&amp;" the distance is 4.
            if (end > i && end - i <= 10) {
                part = text.mid(i, end + 1 - i);
                looks = QTextDocumentFragment::fromHtml(part).toPlainText();
            }
        }
        parts << part;
        shown += looks;
        i += part.size();
    }
    // The last word has no space or tag after it to end it.
    endWord();
    return result;
}

} // namespace

AlertPaneWindowController::AlertPaneWindowController(const QString &defaultButton, const QString &alternateButton,
                                                     const QString &otherButton,
                                                     AlertPaneWindowControllerDelegateProtocol *delegate)
    : mDelegateObj(delegate)
{
    if (delegate)
        mDelegateLifetime = delegate->delegateLifetime();
    // The windows must exist before the buttons are laid out, since the layout changes both the
    // widgets and the frames that build() sets up.
    build();
    platform::MainThread::runAndWait([&] { layOutButtons(defaultButton, alternateButton, otherButton); });
}

AlertPaneWindowController::AlertPaneWindowController(ReverseAlert, const QString &defaultButton,
                                                     const QString &alternateButton,
                                                     AlertPaneWindowControllerDelegateProtocol *delegate)
    : mDelegateObj(delegate)
{
    if (delegate)
        mDelegateLifetime = delegate->delegateLifetime();
    build();
    platform::MainThread::runAndWait([&] { layOutReverseButtons(defaultButton, alternateButton); });
}

AlertPaneWindowController::~AlertPaneWindowController()
{
    // A panel may be destroyed while its modal session runs. Ending the loop lets
    // runModalSession() return; it then finds its guarded pointer null and leaves the members
    // alone.
    if (mModalLoop)
        mModalLoop->exit();
    platform::MainThread::runAndWait([this] {
        delete mWindow;
        delete reverseAlertWindow;
    });
}

std::unique_ptr<AlertPaneWindowController>
AlertPaneWindowController::initWithDefaultButtonAlternateButtonOtherButtonWithDelegate(
    const QString &defaultButton, const QString &alternateButton, const QString &otherButton,
    AlertPaneWindowControllerDelegateProtocol *delegate)
{
    return std::make_unique<AlertPaneWindowController>(defaultButton, alternateButton, otherButton, delegate);
}

std::unique_ptr<AlertPaneWindowController>
AlertPaneWindowController::initReverseAlertWithDefaultButtonAlternateButtonWithDelegate(
    const QString &defaultButton, const QString &alternateButton, AlertPaneWindowControllerDelegateProtocol *delegate)
{
    return std::make_unique<AlertPaneWindowController>(ReverseAlert{}, defaultButton, alternateButton, delegate);
}

void AlertPaneWindowController::build()
{
    // Widgets live on the main thread whoever asks for the panel.
    QCoreApplication *app = QCoreApplication::instance();
    // Done here and not inside the call below, because a QObject can only be moved away by the
    // thread it lives in. The button connections use this object as their context, so their
    // handlers run in the thread it is moved to.
    if (app && thread() != app->thread())
        moveToThread(app->thread());
    platform::MainThread::runAndWait([this] {
        // The previous panel is put away before this one takes its place in sMostRecentPanel;
        // afterwards the pointer to it would be lost.
        putAwayPreviousPanel();
        sMostRecentPanel = this;
        buildStandardWindow();
        buildReverseWindow();
    });
}

void AlertPaneWindowController::buildStandardWindow()
{
    mFrames = AlertPanelRules::standardLayout();
    mWindow = new OVAlertCenterWindow;
    mWindow->setObjectName(QStringLiteral("AlertPanel"));
    mButtonView = new QWidget(mWindow);
    mImageView = new QLabel(mWindow);
    mImageView->setScaledContents(true);
    mTitleString = new QLabel(mWindow);
    QFont titleFont = mTitleString->font();
    titleFont.setBold(true);
    mTitleString->setFont(titleFont);
    mTitleString->setTextFormat(Qt::PlainText);
    mMessageString = new QLabel(mWindow);
    mMessageString->setWordWrap(true);
    mMessageString->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    mOtherButton = makeButton(mWindow, QString());
    mCancelButton = makeButton(mWindow, QString());
    // This title stays when the button's plan has keepsLayoutTitle set; otherwise layOutButtons()
    // replaces it.
    mOkButton = makeButton(mWindow, QStringLiteral("OK"));
    mOkButton->setDefault(true);

    connect(mOkButton, &QPushButton::clicked, this, [this] { buttonClicked(mOkButton); });
    connect(mCancelButton, &QPushButton::clicked, this, [this] { buttonClicked(mCancelButton); });
    connect(mOtherButton, &QPushButton::clicked, this, [this] { buttonClicked(mOtherButton); });
    connect(mWindow, &OVAlertCenterWindow::dismissRequested, this, [this] {
        // Dismissing counts as pressing the cancel button and gives its code. Without that button
        // the request is ignored and the panel waits for a real answer. isHidden() tells whether
        // the button itself was hidden, whatever the state of its window.
        if (!mCancelButton->isHidden())
            mCancelButton->click();
    });
    applyFrames();
}

void AlertPaneWindowController::buildReverseWindow()
{
    // Built by both constructors, like the standard window, so the code that hides, deletes or
    // fills either window finds it in place.
    mReverseFrames = AlertPanelRules::reverseLayout();
    reverseAlertWindow = new OVAlertCenterWindow;
    reverseAlertWindow->setObjectName(QStringLiteral("ReverseAlertPanel"));
    rAImageView = new QLabel(reverseAlertWindow);
    rAImageView->setScaledContents(true);
    rAMessageString = new QLabel(reverseAlertWindow);
    rAMessageString->setWordWrap(true);
    rAMessageString->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    rACancelButton = makeButton(reverseAlertWindow, QString());
    rAOkButton = makeButton(reverseAlertWindow, QStringLiteral("OK"));
    rAOkButton->setDefault(true);

    connect(rAOkButton, &QPushButton::clicked, this, [this] { reverseAlertButtonClicked(rAOkButton); });
    connect(rACancelButton, &QPushButton::clicked, this, [this] { reverseAlertButtonClicked(rACancelButton); });
    connect(reverseAlertWindow, &OVAlertCenterWindow::dismissRequested, this, [this] {
        if (!rACancelButton->isHidden())
            rACancelButton->click();
    });
    applyReverseFrames();
}

void AlertPaneWindowController::putAwayPreviousPanel()
{
    // The guarded pointer is null once the earlier panel has been destroyed, so there is nothing
    // to put away then.
    if (sMostRecentPanel && sMostRecentPanel != this)
        sMostRecentPanel->dismiss();
}

void AlertPaneWindowController::dismiss()
{
    // The mark is not taken back: a later modal display answers kNoAnswer, and a later non-modal
    // one shows nothing. The loop's exit makes a waiting display() return kNoAnswer as well.
    mDismissed = true;
    if (mWindow)
        mWindow->hide();
    if (reverseAlertWindow)
        reverseAlertWindow->hide();
    if (mModalLoop)
        mModalLoop->exit();
}

void AlertPaneWindowController::layOutButtons(const QString &defaultButton, const QString &alternateButton,
                                              const QString &otherButton)
{
    const auto plans =
        AlertPanelRules::layoutButtons(mFrames, defaultButton, alternateButton, otherButton, fittedButtonWidth);
    // Both arrays follow the order of the plans: default, alternate, other. Changing one order
    // alone would give a button the title or frame of another.
    QPushButton *buttons[] = {mOkButton, mCancelButton, mOtherButton};
    QRectF *frames[] = {&mFrames.okButton, &mFrames.cancelButton, &mFrames.otherButton};
    for (int i = 0; i < 3; ++i) {
        if (!plans[i].keepsLayoutTitle)
            buttons[i]->setText(buttonText(plans[i].title));
        buttons[i]->setHidden(!plans[i].visible);
        *frames[i] = plans[i].frame;
    }
    // The plans only changed the stored frames; this moves the widgets to them.
    applyFrames();
}

void AlertPaneWindowController::layOutReverseButtons(const QString &defaultButton, const QString &alternateButton)
{
    const auto plans =
        AlertPanelRules::layoutReverseButtons(mReverseFrames, defaultButton, alternateButton, fittedButtonWidth);
    // The same order rule holds here: default first, then alternate.
    QPushButton *buttons[] = {rAOkButton, rACancelButton};
    QRectF *frames[] = {&mReverseFrames.okButton, &mReverseFrames.cancelButton};
    for (int i = 0; i < 2; ++i) {
        if (!plans[i].keepsLayoutTitle)
            buttons[i]->setText(buttonText(plans[i].title));
        buttons[i]->setHidden(!plans[i].visible);
        *frames[i] = plans[i].frame;
    }
    applyReverseFrames();
}

void AlertPaneWindowController::applyFrames()
{
    // The window's upper edge in layout coordinates is the zero line for every conversion below,
    // so it has to be taken from the current frame after each resize.
    const double top = mFrames.window.y() + mFrames.window.height();
    mWindow->setFixedSize(mFrames.window.size().toSize());
    mButtonView->setGeometry(toWindowRect(mFrames.buttonArea, top));
    mImageView->setGeometry(toWindowRect(mFrames.icon, top));
    mTitleString->setGeometry(toWindowRect(mFrames.title, top));
    mMessageString->setGeometry(toWindowRect(mFrames.message, top));
    mOkButton->setGeometry(toButtonRect(mFrames.okButton, top));
    mCancelButton->setGeometry(toButtonRect(mFrames.cancelButton, top));
    mOtherButton->setGeometry(toButtonRect(mFrames.otherButton, top));
}

void AlertPaneWindowController::applyReverseFrames()
{
    const double top = mReverseFrames.window.y() + mReverseFrames.window.height();
    reverseAlertWindow->setFixedSize(mReverseFrames.window.size().toSize());
    rAImageView->setGeometry(toWindowRect(mReverseFrames.icon, top));
    rAMessageString->setGeometry(toWindowRect(mReverseFrames.message, top));
    rAOkButton->setGeometry(toButtonRect(mReverseFrames.okButton, top));
    rACancelButton->setGeometry(toButtonRect(mReverseFrames.cancelButton, top));
}

qint64 AlertPaneWindowController::displayMessageWithTitleIsModal(const QString &message, const QString &title,
                                                                 bool modal)
{
    return display(false, MessageKind::Plain, message, title, modal);
}

qint64 AlertPaneWindowController::showMessageWithTitleIsModal(const QString &richMessage, const QString &title,
                                                              bool modal)
{
    return display(false, MessageKind::Rich, richMessage, title, modal);
}

qint64 AlertPaneWindowController::displayReverseAlertMessageWithTitleIsModal(const QString &message,
                                                                             const QString &title, bool modal)
{
    return display(true, MessageKind::Plain, message, title, modal);
}

void AlertPaneWindowController::prepareMessage(QLabel *field, QLabel *icon, MessageKind kind, const QString &message)
{
    // The label is reused from one message to the next, so both branches set the format and the
    // interaction; otherwise plain text shown after rich text would be read as markup.
    if (kind == MessageKind::Rich) {
        field->setTextFormat(Qt::RichText);
        field->setTextInteractionFlags(Qt::TextBrowserInteraction);
        field->setOpenExternalLinks(true);
        field->setFont(QFont(QStringLiteral("Helvetica"), 13));
    } else {
        field->setTextFormat(Qt::PlainText);
        field->setTextInteractionFlags(Qt::NoTextInteraction);
    }
    // The icon is set at the first message and kept for later ones.
    if (icon->pixmap().isNull())
        icon->setPixmap(applicationIconPixmap());
    field->setText(message);
    // The label's own line breaks first: it may break a path at its slashes.
    if (field->minimumSizeHint().width() > field->width())
        field->setText(withBreaksInLongWords(message, kind == MessageKind::Rich, field->fontMetrics(), field->width()));
}

qint64 AlertPaneWindowController::display(bool reverse, MessageKind kind, const QString &message,
                                          const QString &title, bool modal)
{
    // A non-modal call returns this value at once; the user's choice reaches only the delegate.
    qint64 result = AlertPanelRules::kNonModalResult;
    platform::MainThread::runAndWait([&] {
        OVAlertCenterWindow *window = reverse ? reverseAlertWindow : mWindow;
        prepareMessage(reverse ? rAMessageString : mMessageString, reverse ? rAImageView : mImageView, kind, message);
        // The click handlers read this to choose between ending the modal loop and telling the
        // delegate, so it must be set before the window appears.
        mIsModal = modal;
        if (!reverse) {
            mTitleString->setText(title);
            mWindow->setWindowTitle(title);
        }
        // The message box grows to the height the label itself needs at
        // its width, in its own font.
        QLabel *field = reverse ? rAMessageString : mMessageString;
        // Measured after prepareMessage(), because the height depends on the text, its format, its
        // font and the breaks put into long words.
        const qint64 extraLines = AlertPanelRules::extraLinesForTextHeight(field->heightForWidth(field->width()));
        if (reverse)
            resizeReverseAlertWindowFromTextLength(extraLines);
        else
            resizeWindowFromTextLength(extraLines);
        HCUtilityStyling::applyPanelAppearance(window);

        if (modal) {
            QPointer<AlertPaneWindowController> self(this);
            if (reverse)
                showReverseAlertModelWindow();
            else
                showModelWindow();
            // The panel can be destroyed while the nested loop handles events. Its members and
            // windows are gone then, and only the local result may still be written.
            if (!self) {
                result = kNoAnswer;
                return;
            }
            window->hide();
            // mButtonClicked may hold the code of an earlier showing, so it counts only when this
            // session was answered and the panel was not put away.
            result = mDismissed || !mAnswered ? kNoAnswer : mButtonClicked;
            return;
        }
        QPointer<AlertPaneWindowController> self(this);
        QPointer<OVAlertCenterWindow> target(window);
        platform::MainThread::run([self, target] {
            // Covers a panel that was destroyed or dismissed before this step got its turn.
            if (!self || !target || self->mDismissed)
                return;
            self->placeWindow(target);
            target->setWindowModality(Qt::NonModal);
            target->show();
            target->raise();
            target->activateWindow();
        });
    });
    return result;
}

QPointF AlertPaneWindowController::centerToMainScreen() const
{
    // Uses the standard window's size, and answers the origin (0, 0) when no main-window frame is
    // saved.
    return originOverMainWindow(mWindow->size()).value_or(QPointF(0, 0));
}

void AlertPaneWindowController::resizeWindowFromTextLength(qint64 extraLines)
{
    // The rules change the stored frames in place, so the widgets follow only once applyFrames()
    // has run.
    AlertPanelRules::resizeWindowFromTextLength(mFrames, extraLines, true);
    applyFrames();
    mWindow->update();
}

void AlertPaneWindowController::resizeReverseAlertWindowFromTextLength(qint64 extraLines)
{
    AlertPanelRules::resizeReverseAlertWindowFromTextLength(mReverseFrames, extraLines, true);
    applyReverseFrames();
    reverseAlertWindow->update();
}

void AlertPaneWindowController::placeWindow(OVAlertCenterWindow *window) const
{
    // Without a saved main-window frame the panel is centred on the screen
    // rather than put in a corner.
    if (const auto origin = originOverMainWindow(window->size())) {
        window->setXPos(origin->x());
        window->setYPos(origin->y());
    }
    window->center();
}

void AlertPaneWindowController::showModelWindow()
{
    placeWindow(mWindow);
    runModalSession(mWindow);
}

void AlertPaneWindowController::showReverseAlertModelWindow()
{
    placeWindow(reverseAlertWindow);
    runModalSession(reverseAlertWindow);
}

void AlertPaneWindowController::runModalSession(OVAlertCenterWindow *window)
{
    // Set before show(), because Qt does not apply a changed modality to a window that is already
    // visible.
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    window->raise();
    window->activateWindow();

    // One panel at a time: a panel still waiting for its answer is put away.
    const auto running = sRunningSessions;
    for (const QPointer<AlertPaneWindowController> &panel : running) {
        if (panel && panel != this)
            panel->dismiss();
    }
    // A panel already put away must not start a loop: its window would stay on screen waiting,
    // though the dismissal that should end the session has already passed.
    if (mDismissed)
        return;

    QPointer<AlertPaneWindowController> self(this);
    QEventLoop loop;
    // The loop lives on this stack frame, so the member pointer is valid only until this method
    // returns and is cleared below.
    mModalLoop = &loop;
    // Forgets a press from an earlier showing, which display() would otherwise take for an answer.
    mAnswered = false;
    sRunningSessions.append(self);
    loop.exec(QEventLoop::DialogExec);
    // If the panel was destroyed meanwhile, self is null and this removes the null entries; the
    // next line does the same for other destroyed panels when self is still alive.
    sRunningSessions.removeAll(self);
    sRunningSessions.removeAll(nullptr);
    if (!self)
        return;
    mModalLoop = nullptr;
    if (!mDismissed)
        window->raise();
}

void AlertPaneWindowController::putAwayWaitingPanels()
{
    // Each waiting display() call gets kNoAnswer. Panels shown non-modally are not in this list
    // and stay open.
    const auto running = sRunningSessions;
    for (const QPointer<AlertPaneWindowController> &panel : running) {
        if (panel)
            panel->dismiss();
    }
}

void AlertPaneWindowController::buttonClicked(QAbstractButton *sender)
{
    if (sender == mOkButton)
        mButtonClicked = AlertPanelRules::codeFor(AlertButton::Default, false);
    else if (sender == mCancelButton)
        mButtonClicked = AlertPanelRules::codeFor(AlertButton::Alternate, false);
    else if (sender == mOtherButton)
        mButtonClicked = AlertPanelRules::codeFor(AlertButton::Other, false);
    // The code and this mark are stored before the loop is told to exit, since display() reads
    // both once the session returns.
    mAnswered = true;
    if (mIsModal) {
        if (mModalLoop)
            mModalLoop->exit();
        return;
    }
    // Hidden before the delegate is told, so the panel is off the screen while the delegate acts
    // on the answer, perhaps by opening another one.
    mWindow->hide();
    tellDelegate(mButtonClicked);
}

void AlertPaneWindowController::reverseAlertButtonClicked(QAbstractButton *sender)
{
    if (sender == rAOkButton)
        mButtonClicked = AlertPanelRules::codeFor(AlertButton::Default, true);
    else if (sender == rACancelButton)
        mButtonClicked = AlertPanelRules::codeFor(AlertButton::Alternate, true);
    // Works as in buttonClicked(), except that the codes are asked for the reverse layout and a
    // press is reported through the same two members.
    mAnswered = true;
    if (mIsModal) {
        if (mModalLoop)
            mModalLoop->exit();
        return;
    }
    reverseAlertWindow->hide();
    tellDelegate(mButtonClicked);
}

void AlertPaneWindowController::tellDelegate(qint64 code)
{
    // The raw pointer says nothing about whether the delegate still exists, so the lifetime token
    // taken at construction is asked first. A button pressed after the delegate has gone closes
    // the panel without a report.
    if (mDelegateObj && !mDelegateLifetime.expired())
        mDelegateObj->didClickButton(int(code));
}
