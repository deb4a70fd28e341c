#pragma once

#include "storage/rest/RESTListingControllerFor.h"
#include "storage/rest/SyncRESTListingControllerDelegateProtocol.h"

#include <QVariantMap>

// Lists the sub-folders of one folder of the Cloud Drive sync account for
// the selective-sync tree, through the service's REST interface. Files are
// left out. Every request first passes the proxy trust gate.
class SyncRESTListingController
    : public RESTListingControllerFor<SyncRESTListingController, SyncRESTListingControllerDelegateProtocol> {
    Q_OBJECT
public:
    explicit SyncRESTListingController(QObject *parent = nullptr);
    ~SyncRESTListingController() override;

    void setFilter(bool filter) { _filter = filter; }
    void setFilterToUrlType(const QString &path, const QString &type);
    // Whether a row passes the filter item (not consulted by the listing).
    bool addToTree(const QVariantMap &row) const;

protected:
    ScriptURLConnection *startRequest() override;
    QVariantMap rowForItem(const QVariantMap &item) const override;
    void traceProxyFailure() const override;
    void traceConnectionFailure(const ConnectionError &error, ScriptURLConnection *connection) const override;

private:
    bool _filter = false;
    QVariantMap pFilterFileDetails;
};
