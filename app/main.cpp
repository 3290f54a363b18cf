#include "app/MainUnit.h"
#include "app/QtDanish.h"
#include "desktop/DataFolder.h"
#include "PvDesktopConfig.h"
#include "platform/Failure.h"
#include "platform/QtPrompter.h"
#include "platform/QuitOnSignal.h"
#include <QApplication>

int main(int argc, char** argv)
{
    QApplication App(argc, argv);
    Q_INIT_RESOURCE(pv);
    App.setApplicationName(QStringLiteral("PelkoVivozav"));
    App.setWindowIcon(QIcon(QStringLiteral(":/icons/app.svg")));
    // Lets the desktop match the window to the installed desktop entry.
    App.setDesktopFileName(QStringLiteral(PV_APP_ID));
    // Message box buttons read "Ja" and "Nej", as the rest of the program is Danish.
    InstallDanishQtTranslation(App);
    QuitOnTerminationSignals();
    TQtPrompter Prompter;
    // The data files live beside the executable, or in the user's data
    // folder in a build made for installing; nothing is read from the
    // working directory or the command line.
    TMainForm MainForm(ProgramDataFolder(), Prompter, ServiceEndpoint());
    Prompter.SetParent(&MainForm);
    MainForm.show();
    return App.exec();
}
