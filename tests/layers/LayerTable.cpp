/*
 * Reads a text table of layers into two lookups, folder to layer and layer to the layers it may
 * use, and answers questions about paths from them. Parsing runs top to bottom and gathers
 * problems in mErrors instead of stopping, so the lookups are filled even from a faulty table and
 * errors() has to be checked first. A layer must be declared before a dependency line names it,
 * and the search for loops comes last because it needs the whole graph.
 */
#include "LayerTable.h"

#include <QRegularExpression>

#include <functional>

namespace {

QStringList words(const QString &text)
{
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

} // namespace

LayerTable LayerTable::parse(const QString &text)
{
    static const QRegularExpression layerLine(QStringLiteral("^layer\\s+(\\S+)\\s*:(.*)$"));
    static const QRegularExpression allowLine(QStringLiteral("^(\\S+)\\s*->(.*)$"));
    LayerTable table;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (const auto m = layerLine.match(line); m.hasMatch())
            table.addLayer(m.captured(1), words(m.captured(2)), i + 1);
        else if (const auto a = allowLine.match(line); a.hasMatch())
            table.addAllowed(a.captured(1), words(a.captured(2)), i + 1);
        else
            table.mErrors << QStringLiteral("line %1: neither a layer nor a dependency: %2").arg(i + 1).arg(line);
    }
    table.checkOneWay();
    return table;
}

void LayerTable::addLayer(const QString &name, const QStringList &folders, int lineNumber)
{
    if (mLayers.contains(name))
        mErrors << QStringLiteral("line %1: layer %2 named twice").arg(lineNumber).arg(name);
    mLayers << name;
    for (const QString &folder : folders) {
        if (mLayerOfFolder.contains(folder))
            mErrors << QStringLiteral("line %1: folder %2 is already in layer %3")
                           .arg(lineNumber).arg(folder, mLayerOfFolder.value(folder));
        mLayerOfFolder.insert(folder, name);
    }
}

void LayerTable::addAllowed(const QString &from, const QStringList &lower, int lineNumber)
{
    // The left side is checked together with the right, so an undeclared name on either side is
    // reported; the entries are stored regardless.
    const QStringList named = QStringList(lower) << from;
    for (const QString &name : named) {
        if (!mLayers.contains(name))
            mErrors << QStringLiteral("line %1: %2 is not a layer named above").arg(lineNumber).arg(name);
    }
    for (const QString &name : lower)
        mAllowed[from].insert(name);
}

// Depth-first search for a way back to a layer already on the path.
void LayerTable::checkOneWay()
{
    enum State { Unseen, OnPath, Done };
    QHash<QString, State> state;
    QStringList path;
    std::function<void(const QString &)> visit = [&](const QString &layer) {
        state[layer] = OnPath;
        path << layer;
        for (const QString &next : mAllowed.value(layer)) {
            if (state.value(next, Unseen) == OnPath) {
                // The loop is the tail of the path from the layer met again: with path a, b, c and
                // c allowing b, the message reads b -> c -> b.
                const QStringList loop = path.mid(path.indexOf(next)) << next;
                mErrors << QStringLiteral("the table points back: %1").arg(loop.join(QStringLiteral(" -> ")));
            } else if (state.value(next, Unseen) == Unseen) {
                visit(next);
            }
        }
        path.removeLast();
        state[layer] = Done;
    };
    for (const QString &layer : std::as_const(mLayers)) {
        if (state.value(layer, Unseen) == Unseen)
            visit(layer);
    }
}

QString LayerTable::layerOf(const QString &relativePath) const
{
    QString folder = relativePath.section(QLatin1Char('/'), 0, -2);
    while (!folder.isEmpty()) {
        if (const auto it = mLayerOfFolder.constFind(folder); it != mLayerOfFolder.constEnd())
            return it.value();
        folder = folder.section(QLatin1Char('/'), 0, -2);
    }
    return {};
}

bool LayerTable::allows(const QString &from, const QString &to) const
{
    // Only direct entries count: a -> b and b -> c do not let a use c.
    return from == to || mAllowed.value(from).contains(to);
}
