#pragma once
// Everything the system says to the user goes through this seam, so tests can read the exact texts.
#include <QString>

namespace brasalis::platform {

class Dialogs {
  public:
    virtual ~Dialogs() = default;
    virtual void information(const QString& text) = 0;
    virtual void warning(const QString& text) = 0;
    virtual void error(const QString& text) = 0;
    virtual bool question(const QString& text) = 0; // Yes/No; true for Yes
    // The same question under a caption of its own (empty: the usual one).
    virtual bool question(const QString& text, const QString& caption) {
        Q_UNUSED(caption);
        return question(text);
    }
    // dir: a full path opens there; a bare file name, or nothing, opens in the user's own folder (the
    // last one a file was chosen in, else the documents folder) with that name offered.
    virtual QString openFileName(const QString& caption, const QString& filter, const QString& dir = {}) = 0;
    virtual QString saveFileName(const QString& caption, const QString& filter, const QString& dir = {}) = 0;
    // A save whose type matters (an export): chosenFilter receives the filter the user left chosen,
    // empty when the dialog cannot tell.
    virtual QString saveFileName(const QString& caption, const QString& filter, QString* chosenFilter,
                                 const QString& dir = {}) {
        if (chosenFilter) chosenFilter->clear();
        return saveFileName(caption, filter, dir);
    }
};

} // namespace brasalis::platform
