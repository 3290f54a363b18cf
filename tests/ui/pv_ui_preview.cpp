// Shows the bare main window layout and saves a picture of every tab sheet,
// so the arrangement can be looked at without the program's logic behind it.
//   pv_ui_preview <folder>
#include "ui_MainForm.h"
#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QTabWidget>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication App(argc, argv);
    Q_INIT_RESOURCE(pv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder for the pictures>\n", argv[0]);
        return 2;
    }
    const QDir Folder(QString::fromLocal8Bit(argv[1]));
    if (!Folder.mkpath(".")) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }

    QMainWindow Window;
    Ui::TMainForm Ui;
    Ui.setupUi(&Window);
    // The program fixes the client size in code; do the same here so the
    // pictures show what the user gets.
    Window.setFixedSize(560, 601);
    Window.show();
    QApplication::processEvents();

    for (int I = 0; I < Ui.PageControl1->count(); ++I) {
        Ui.PageControl1->setCurrentIndex(I);
        QApplication::processEvents();
        const QString Name = QString("%1-%2.png").arg(I + 1).arg(Ui.PageControl1->widget(I)->objectName());
        if (!Window.grab().save(Folder.filePath(Name))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(Folder.filePath(Name)));
            return 1;
        }
        const QRect Page = Ui.PageControl1->widget(I)->geometry();
        std::printf("%s  page %dx%d\n", qPrintable(Name), Page.width(), Page.height());
    }
    return 0;
}
