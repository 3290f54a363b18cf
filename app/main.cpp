#include "app/MainUnit.h"
#include "platform/Failure.h"
#include "platform/QtPrompter.h"
#include "platform/QuitOnSignal.h"
#include <QApplication>

int main(int argc, char** argv)
{
    QApplication App(argc, argv);
    Q_INIT_RESOURCE(pv);
    App.setApplicationName(QStringLiteral("PelkoVivozav"));
    App.setWindowIcon(QIcon(QStringLiteral(":/icons/app32.png")));
    QuitOnTerminationSignals();
    TQtPrompter Prompter;
    // Every data file lives beside the executable; nothing is read from the
    // working directory, the command line or the environment.
    TMainForm MainForm(QCoreApplication::applicationDirPath(), Prompter, ServiceEndpoint());
    Prompter.SetParent(&MainForm);
    MainForm.show();
    return App.exec();
}
