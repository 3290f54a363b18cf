// Writes the request bodies of the inputs in SendBodyCases.h, credentials
// filled in, to the folder named on the command line (normally
// tests/messages/fixtures/send-bodies). Run it only to record the wire form
// anew on purpose: tst_SendBodies holds every build to the files it wrote.
//
//   ./tests/record_send_bodies ../tests/messages/fixtures/send-bodies
#include "SendBodyCases.h"
#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication App(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QDir Folder(QString::fromLocal8Bit(argv[1]));
    if (!Folder.exists()) {
        std::fprintf(stderr, "no folder %s\n", argv[1]);
        return 2;
    }
    SendBodies::TBodyMaker Maker;
    for (const SendBodies::TCase& Case : SendBodies::Cases()) {
        TAddressBook Book;
        SendBodies::FillBook(Case, Book);
        for (const bool Scheduled : { false, true }) {
            const QString Name = Folder.filePath(SendBodies::FileName(Case, Scheduled));
            const AnsiString Body = Maker.Whole(SendBodies::Input(Case, Book, Scheduled));
            QFile File(Name);
            if (!File.open(QIODevice::WriteOnly) || File.write(Body) != Body.size()) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(Name));
                return 1;
            }
            std::printf("%s\n", qPrintable(Name));
        }
    }
    return 0;
}
