// A proxy typed into the proxy panel and saved is the one the next request
// to the service goes through: a real proxy (tinyproxy) that asks for the
// credentials typed, and the web-service stand-in behind it. The panel is
// filled as a screen reader fills it, through its accessible actions; no
// window of the application opens it (the monitor shows it there).

#include "EventLoopWait.h"
#include "ServiceTestFiles.h"
#include "TestEnvironment.h"
#include "TinyProxy.h"
#include "WebServiceStandIn.h"

#include "foundation/net/ProxyController.h"
#include "foundation/net/ScriptController.h"
#include "foundation/net/ScriptControllerDelegate.h"
#include "foundation/widgets/OVProxyController.h"
#include "foundation/widgets/ProxyControllerPanel.h"

#include <QAccessible>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Reply = WebServiceStandIn::Reply;

const QString kProxyUser = QStringLiteral("pxuser");
const QString kProxyPassword = QStringLiteral("pa55-w0rd");
const QString kPath = QStringLiteral("/zarn/getServerAddress");

struct Replies : ScriptControllerDelegate {
    int calls = 0;
    QStringList connectionErrors;
    void connectionErrorForObject(const QString &message, ScriptController *) override
    {
        ++calls;
        connectionErrors << message;
    }
    void parsingFailedWithErrorForObject(const QString &, ScriptController *) override { ++calls; }
    void didScriptControllerFinishedSuccessfullyWithObject(const QVariant &, ScriptController *) override { ++calls; }
};

// What a screen reader does to a control of the panel.
void act(QWidget *control, const QString &action)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(control);
    ASSERT_TRUE(face && face->actionInterface());
    ASSERT_TRUE(face->actionInterface()->actionNames().contains(action)) << action.toStdString();
    face->actionInterface()->doAction(action);
}

void type(QLineEdit *field, const QString &text)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(field);
    ASSERT_TRUE(face && face->editableTextInterface() && face->textInterface());
    face->editableTextInterface()->replaceText(0, face->textInterface()->characterCount(), text);
}

class ProxySavedAndUsed : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.pointServiceKeysAt(env);
        server.setReply(QStringLiteral("/"), Reply::ok("pong"));
        server.setReply(kPath, Reply::ok("<root><login zarnsrvr=\"srv.example.com\"/></root>"));
        ServiceTestFiles::prepareTraceFolder();
        ASSERT_TRUE(proxy.start(kProxyUser, kProxyPassword)) << proxy.error().toStdString();
    }

    // One request to the service, to its answer.
    void askTheService()
    {
        ScriptController controller;
        Replies replies;
        controller.setDelegate(&replies);
        controller.getServerAddressPassword(QStringLiteral("ann"), QStringLiteral("pw"));
        ASSERT_TRUE(waitForCondition([&] { return replies.calls > 0; }));
        ASSERT_TRUE(waitForCondition([&] { return controller.runningRequests() == 0; }));
        EXPECT_TRUE(replies.connectionErrors.isEmpty()) << replies.connectionErrors.join(QLatin1Char('\n')).toStdString();
    }

    // Whether the proxy carried a request to the service.
    bool proxyCarriedARequest() const
    {
        return proxy.log().contains("CONNECT " + server.hostAndPort().toUtf8());
    }

    void typeProxy(ProxyPanelBase &panel)
    {
        type(panel.mProxyAddress, QStringLiteral("127.0.0.1"));
        type(panel.mProxyPort, QString::number(proxy.port()));
        act(panel.mProxyAuthEnable, QAccessibleActionInterface::toggleAction());
        type(panel.mProxyUserName, kProxyUser);
        type(panel.mProxyPassword, kProxyPassword);
    }

    // A press is a click a moment later: the file is written then.
    void pressSave(ProxyPanelBase &panel)
    {
        act(panel.mSaveButton, QAccessibleActionInterface::pressAction());
        ASSERT_TRUE(waitForCondition([&] {
            return ProxyController::readSettings(ProxyController::settingsFilePath())
                       .value(QStringLiteral("ProxyPort"))
                       .toString()
                == QString::number(proxy.port());
        })) << "Save wrote no proxy";
    }

    template <typename Panel>
    void prepare(Panel &panel)
    {
        panel.setSystemProxySource([] { return std::nullopt; });
        panel.setAlertPresenter([](const QString &, const QString &) {});
        panel.setHelpOpener([](const QUrl &) { return false; });
        panel.loadPanel();
    }

    TestEnvironment env;
    WebServiceStandIn server;
    TinyProxy proxy;
};

} // namespace

// The check box panel, saved with its Save button: the request that follows
// goes through the proxy with the credentials typed.
TEST_F(ProxySavedAndUsed, TheCheckBoxPanelsProxyCarriesTheNextRequest)
{
    askTheService();
    EXPECT_FALSE(proxyCarriedARequest()) << "the request went through the proxy before one was saved";

    ProxyControllerPanel panel(ProxyController::settingsFilePath());
    prepare(panel);
    act(panel.mProxyEnable, QAccessibleActionInterface::toggleAction());
    typeProxy(panel);
    pressSave(panel);

    askTheService();
    EXPECT_TRUE(proxyCarriedARequest()) << proxy.log().toStdString();
    EXPECT_EQ(server.requestsFor(kPath).size(), 2);
}

// The three-way panel: a manual proxy typed and saved carries the next
// request, and "No proxy", saved as soon as it is chosen, sends the one
// after it straight to the service.
TEST_F(ProxySavedAndUsed, TheThreeWayPanelsChoiceCarriesTheNextRequest)
{
    OVProxyController panel(ProxyController::settingsFilePath());
    prepare(panel);
    act(panel.mProxyEnable->button(1), QAccessibleActionInterface::toggleAction());
    typeProxy(panel);
    pressSave(panel);
    askTheService();
    EXPECT_TRUE(proxyCarriedARequest()) << proxy.log().toStdString();

    const QByteArray carried = proxy.log();
    act(panel.mProxyEnable->button(0), QAccessibleActionInterface::toggleAction());
    askTheService();
    EXPECT_EQ(proxy.log().count("CONNECT " + server.hostAndPort().toUtf8()),
              carried.count("CONNECT " + server.hostAndPort().toUtf8()))
        << "a request went through the proxy after \"No proxy\" was chosen";
    EXPECT_EQ(server.requestsFor(kPath).size(), 2);
}
