#pragma once
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

// Qt's own texts (the buttons of message boxes, the edit fields' context
// menus) in Danish like the rest of the program, from the translation that
// the distribution ships with Qt (Debian: qt6-translations-l10n). Returns the
// installed translator, owned by App, or nullptr when the translation is not
// there; Qt then speaks English.
inline QTranslator* InstallDanishQtTranslation(QCoreApplication& App)
{
    auto* Translator = new QTranslator(&App);
    if (!Translator->load(QStringLiteral("qtbase_da"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(Translator)) {
        delete Translator;
        return nullptr;
    }
    return Translator;
}
