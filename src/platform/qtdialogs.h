#pragma once
#include "platform/dialogs.h"

#include <QPointer>
#include <QWidget>

namespace brasalis::platform {

// Message boxes and file dialogs of Qt, with Portuguese button texts.
class QtDialogs : public Dialogs {
  public:
    // Boxes belong to parent; without one, to the active window, else the window last worked in.
    explicit QtDialogs(QWidget* parent = nullptr);

    void information(const QString& text) override;
    void warning(const QString& text) override;
    void error(const QString& text) override;
    bool question(const QString& text) override;
    bool question(const QString& text, const QString& caption) override;
    QString openFileName(const QString& caption, const QString& filter, const QString& dir = {}) override;
    QString saveFileName(const QString& caption, const QString& filter, const QString& dir = {}) override;
    QString saveFileName(const QString& caption, const QString& filter, QString* chosenFilter,
                         const QString& dir = {}) override;

  private:
    QWidget* parentWidget() const;
    QPointer<QWidget> m_parent;
};

} // namespace brasalis::platform
