#pragma once

#include <QString>
#include <QVariant>

class ScriptController;

// What a ScriptController tells its owner, once per request, on the thread
// that started it.
class ScriptControllerDelegate {
public:
    virtual ~ScriptControllerDelegate() = default;
    // Declared for owners that share the interface; never sent.
    virtual void didReceievedData(const QVariant &object) { Q_UNUSED(object); }
    // The request could not be made or failed after its tries.
    virtual void connectionErrorForObject(const QString &message, ScriptController *controller) = 0;
    // The reply could not be read.
    virtual void parsingFailedWithErrorForObject(const QString &errorDescription, ScriptController *controller) = 0;
    // A reply was read: a QVariantMap, or a QVariantList for a JSON array.
    virtual void didScriptControllerFinishedSuccessfullyWithObject(const QVariant &object,
                                                                  ScriptController *controller) = 0;
};
