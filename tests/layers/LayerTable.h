#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// The table of layers kept beside the layer test: which folders under src/
// make each layer and which layers each may include.
class LayerTable {
public:
    // Reads the table's text; a malformed line, an unknown layer name or a
    // table that lets a layer reach itself again leaves errors() non-empty.
    static LayerTable parse(const QString &text);

    const QStringList &errors() const { return mErrors; }
    // The layer of a path relative to src/ (its longest listed folder);
    // null when no layer holds it.
    QString layerOf(const QString &relativePath) const;
    // A layer may always use itself.
    bool allows(const QString &from, const QString &to) const;

private:
    void addLayer(const QString &name, const QStringList &folders, int lineNumber);
    void addAllowed(const QString &from, const QStringList &lower, int lineNumber);
    void checkOneWay();

    QHash<QString, QString> mLayerOfFolder;
    QStringList mLayers;
    QHash<QString, QSet<QString>> mAllowed;
    QStringList mErrors;
};
