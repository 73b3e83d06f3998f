#include "reference/fitting.h"

#include "forms/binding.h"
#include "forms/grid.h"

#include <QHeaderView>
#include <QLineEdit>

namespace brasalis::reference {

int fitHeadings(forms::DbGrid& grid) {
    QHeaderView* header = grid.horizontalHeader();
    // The header's own hint measures the bold title; a little more keeps it off the next column's edge.
    const int air = header->fontMetrics().averageCharWidth();
    for (int c = 0; c < header->count(); ++c)
        grid.setColumnWidth(c, qMax(grid.columnWidth(c), header->sectionSizeHint(c) + air));
    return grid.fittingWidth();
}

void fitToColumn(forms::FieldEdit& field, int maxChars) {
    QLineEdit* edit = field.edit();
    const data::ColumnDef& def = field.dataset()->field(field.field()).def();
    const bool text = def.type == data::ColumnType::String || def.type == data::ColumnType::Char;
    int chars = 12;
    if (!edit->inputMask().isEmpty())
        chars = edit->displayText().size() + 1; // the mask's literals included
    else if (text && def.length > 0)
        chars = def.length;
    else if (!def.displayMask.isEmpty())
        chars = def.displayMask.size() + 1;
    chars = qMin(chars, maxChars);
    const QFontMetrics metrics(edit->font());
    // Names are typed in capitals; a capital N is about as wide as the average capital.
    const int sample = metrics.horizontalAdvance(text ? QLatin1Char('N') : QLatin1Char('9'));
    const QMargins margins = edit->textMargins();
    edit->setMinimumWidth(chars * sample + margins.left() + margins.right() + 16);
}

} // namespace brasalis::reference
