// Shows the main window as the user gets it, over an empty data folder with
// a few sample lines, and saves a picture of every tab sheet, so the
// arrangement can be looked at (at any scale or font size the environment
// gives) without going through the program by hand.
//   pv_ui_preview <folder> [name prefix]
#include "support/DeadEndpoint.h"
#include "support/MainWindow.h"
#include "support/ScriptedPrompter.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdio>

namespace {
bool WriteSample(const QDir& Folder, const char* Name, const QByteArray& Content)
{
    QFile F(Folder.filePath(QString::fromLatin1(Name)));
    return F.open(QIODevice::WriteOnly) && F.write(Content) == Content.size();
}
}

int main(int argc, char** argv)
{
    QApplication App(argc, argv);
    Q_INIT_RESOURCE(pv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder for the pictures> [name prefix]\n", argv[0]);
        return 2;
    }
    const QDir Folder(QString::fromLocal8Bit(argv[1]));
    const QString Prefix = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (!Folder.mkpath(".")) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    QTemporaryDir Data;
    const QDir DataFolder(Data.path());
    if (!Data.isValid()
        || !WriteSample(DataFolder, "PelkoVivozav.ini", "[System]\r\nKlient version=0.30\r\n")
        || !WriteSample(DataFolder, "Personer.txt",
                        "Nummer;Fornavn;Efternavn;Gruppe\r\n12345678;Hans;Petersen;Familie\r\n"
                        "87654321;Grete;Hansen;Arbejde\r\n")
        || !WriteSample(DataFolder, "StdTekster.ini", "[Hilsen]\r\nTekst=Mange hilsner\r\n[Kommer]\r\nTekst=Jeg kommer nu\r\n")) {
        std::fprintf(stderr, "cannot write the sample data\n");
        return 1;
    }

    TScriptedPrompter Prompter;
    const QDateTime Now(QDate(2026, 12, 15), QTime(10, 0, 0));
    auto Window = std::make_unique<TMainForm>(Data.path(), Prompter, DeadEndpoint(), [Now] { return Now; });
    Window->Desktop().SetMakerHost("127.0.0.1:1");
    Window->ApplicationEventsActivate();
    Window->show();
    QApplication::processEvents();

    QTabWidget* Sheets = Window->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    for (int I = 0; I < Sheets->count(); ++I) {
        Sheets->setCurrentIndex(I);
        QApplication::processEvents();
        const QString Name = QString("%1%2-%3.png").arg(Prefix).arg(I + 1).arg(Sheets->widget(I)->objectName());
        if (!Window->grab().save(Folder.filePath(Name))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(Folder.filePath(Name)));
            return 1;
        }
        std::printf("%s  window %dx%d\n", qPrintable(Name), Window->width(), Window->height());
    }
    return 0;
}
