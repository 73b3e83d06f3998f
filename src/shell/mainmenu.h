#pragma once
#include <QList>
#include <QString>

namespace brasalis::shell {

enum class MenuAction { OpenWindow, Separator, SelectPrinter, Quit };

// One entry of the main window's menu, in menu order. Entries without a menu sit on the menu bar itself.
struct MenuEntry {
    QString menu;      // e.g. "&Arquivos"; empty for an entry of the menu bar
    QString caption;   // as shown, blanks kept
    QString className; // window class; also the action's object name
    bool modal = false;
    MenuAction action = MenuAction::OpenWindow;
};

const QList<MenuEntry>& mainMenuEntries();

// Object names of the actions that open no window.
inline const QString kSelectPrinterAction = QStringLiteral("SelecionarImpressora");
inline const QString kQuitAction = QStringLiteral("Sair");

} // namespace brasalis::shell
