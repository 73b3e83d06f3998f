#pragma once
// Documents printed on pre-printed forms: numbered lines of plain text in a fixed-pitch font, each line
// declared as its pieces, so a layout reads as the table of its lines.
#include <QList>
#include <QString>
#include <QStringList>

namespace brasalis::documents {

// A piece of a printed line: a text padded with blanks on the right to its width (a longer text is
// written whole and pushes the rest of the line to the right), or a run of blanks.
struct Piece {
    QString text;
    int width = 0;
};

inline Piece sp(int count) {
    return {QString(), count};
}
inline Piece text(const QString& value, int width = 0) {
    return {value, width};
}
// A number written with a display pattern and right-aligned in as many characters as the pattern has.
Piece pattern(const QString& mask, double value);

// A form of numbered lines, counted from 1; a line without pieces prints as the blank given.
class PrintedForm {
  public:
    PrintedForm(int lineCount, QString blank);
    PrintedForm& line(int number, const QList<Piece>& pieces);
    QStringList lines() const;

  private:
    QStringList m_lines;
    QString m_blank;
    QList<bool> m_set;
};

} // namespace brasalis::documents
