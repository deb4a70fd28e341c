#pragma once

#include <QColor>

class QHeaderView;

namespace HeaderBackground {

// Paints the header's background (behind and beside its sections) in the
// colour.
void apply(QHeaderView *header, const QColor &colour);

} // namespace HeaderBackground
