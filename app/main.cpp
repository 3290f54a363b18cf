#include "app/MainUnit.h"
#include "app/QtDanish.h"
#include "desktop/DesktopIntegration.h"
#include "desktop/DataFolder.h"
#include "PvDesktopConfig.h"
#include "platform/Failure.h"
#include "platform/QtPrompter.h"
#include "platform/QuitOnSignal.h"
#include "platform/SingleInstance.h"
#include <QApplication>

int main(int argc, char** argv)
{
    IgnoreFileSizeSignal();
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
    const QString DataFolder = ProgramDataFolder();
    // A second start on the same data files brings the running window to
    // the front and ends, before it reads or writes any file. The files a
    // copy writes hold the lock with the folder's lock file.
    const TDataFiles Files(DataFolder);
    TSingleInstance Instance(DataFolder, {Files.IniFileName, Files.LogFileName, Files.PersonFileName,
                                          Files.SentFileName, Files.StdTextFileName});
    switch (Instance.Claim()) {
    case TSingleInstance::TClaim::First:
        break;
    case TSingleInstance::TClaim::OtherAsked:
        if (Instance.Answered(5000)) return 0;
        [[fallthrough]];
    case TSingleInstance::TClaim::OtherUnheard:
        Prompter.Information(QStringLiteral("Information"), QString::fromUtf8("Pelko Vivozav kører allerede."));
        return 0;
    }
    TMainForm MainForm(DataFolder, Prompter, ServiceEndpoint());
    // A signal while start-up showed a box: the box has closed, and the
    // program ends before its window shows.
    if (EndingOnSignal()) return 0;
    Prompter.SetParent(&MainForm);
    QObject::connect(&Instance, &TSingleInstance::ActivationRequested, &MainForm,
                     [&MainForm] { MainForm.Desktop().CoolTrayIconClick(); });
    MainForm.show();
    return App.exec();
}
