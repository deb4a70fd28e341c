#pragma once

#include <QString>

class DatabaseInitializerController;

// The owner of a drive re-index (the restore view). After the start, a run
// ends in exactly one of databaseInitialisationDidFinish or
// databaseInitialisationDidFailWitherror, on the main thread.
class DatabaseInitializerControllerDelegateProtocol {
public:
    virtual ~DatabaseInitializerControllerDelegateProtocol() = default;
    virtual void databaseInitialisationDidStart(DatabaseInitializerController *controller) { Q_UNUSED(controller); }
    virtual void databaseInitialisationDidFinish(DatabaseInitializerController *controller) { Q_UNUSED(controller); }
    virtual void databaseInitialisationDidFailWitherror(const QString &error) { Q_UNUSED(error); }
};
