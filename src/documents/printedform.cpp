/*
 * Builds fixed-pitch text lines for pre-printed forms. Each call to line() composes one line from
 * its pieces into a numbered slot, and lines() returns every slot, using the blank for slots never
 * set.
 */
#include "documents/printedform.h"

#include "common/funcoes.h"

namespace brasalis::documents {

Piece pattern(const QString& mask, double value) {
    // Width 0 keeps the aligned text exactly as formatted.
    return {common::FormataAlinhado(mask, value), 0};
}

PrintedForm::PrintedForm(int lineCount, QString blank) : m_blank(std::move(blank)) {
    for (int i = 0; i < lineCount; ++i) {
        m_lines << QString();
        m_set << false;
    }
}

// number must be between 1 and lineCount. A second call for the same number replaces the line, and
// a call with no pieces sets an empty line rather than the blank.
PrintedForm& PrintedForm::line(int number, const QList<Piece>& pieces) {
    QString text;
    for (const Piece& piece : pieces)
        text += piece.text.isNull() ? QString(piece.width, QLatin1Char(' '))
                                    : common::CompletaBrancos(piece.text, piece.width);
    m_lines[number - 1] = text;
    m_set[number - 1] = true;
    return *this;
}

QStringList PrintedForm::lines() const {
    QStringList out;
    for (int i = 0; i < m_lines.size(); ++i)
        out << (m_set[i] ? m_lines[i] : m_blank);
    return out;
}

} // namespace brasalis::documents
