#include "app/MainUnit.h"
#include "app/QtDanish.h"
#include "desktop/DesktopIntegration.h"
#include "desktop/DataFolder.h"
#include "messages/ComposerPage.h"
#include "messages/HandedOverSends.h"
#include "PvDesktopConfig.h"
#include "platform/Failure.h"
#include "platform/QtPrompter.h"
#include "platform/QuitOnSignal.h"
#include "platform/SingleInstance.h"
#include <QApplication>
#include <QDeadlineTimer>
#include <QThread>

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
    // The command-line sender holds the folder for the moment of its send:
    // the start waits for it quietly before it tells the user.
    TSingleInstance::TClaim Claim = Instance.Claim();
    for (const QDeadlineTimer Patience(30000); Claim == TSingleInstance::TClaim::HeldByCommand && !Patience.hasExpired();
         Claim = Instance.Claim())
        QThread::msleep(100);
    switch (Claim) {
    case TSingleInstance::TClaim::First:
        break;
    case TSingleInstance::TClaim::OtherAsked:
        return 0;
    case TSingleInstance::TClaim::HeldByCommand:
        Prompter.Information(QStringLiteral("Information"),
                             QString::fromUtf8("Pelko Vivozav sender en SMS fra kommandolinjen. Prøv igen om et øjeblik."));
        return 0;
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
    // A send from the command-line sender goes out as the window's own, with
    // its lines and records, while the window holds the data files.
    THandedOverSends HandedOver(MainForm.Account(), MainForm.Composer().Sender());
    QObject::connect(&Instance, &TSingleInstance::StatusRequested, &HandedOver, &THandedOverSends::StatusRequested);
    QObject::connect(&Instance, &TSingleInstance::SendRequested, &HandedOver, &THandedOverSends::SendRequested);
    MainForm.show();
    return App.exec();
}
