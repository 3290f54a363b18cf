// The program's saves under kills: writes a data file over and over, the
// way the program saves it, until it is killed; then settles it the way the
// program's start does, and tells whether the file is whole. Driven by
// bench/kill_writes.py, which runs it as an ordinary user and kills it at
// random moments.
//
//   pv_kill_writer write book|settings FILE    write versions in turn, forever
//   pv_kill_writer settle FILE                 what the start runs on FILE
//   pv_kill_writer digests book|settings       the SHA-256 of each whole version, one a line
//   pv_kill_writer start book|settings FILE    lay out the first version
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/TextFile.h"
#include "settings/Settings.h"
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

namespace {

constexpr int Versions = 4;

// Address books of different lengths, so that a new one is sometimes longer
// and sometimes shorter than the one it replaces.
// Made once, so that the writer spends its time writing.
QByteArray Book(int Version)
{
    static const QList<QByteArray> Books = [] {
        static const int Persons[Versions] = { 20000, 60000, 5000, 40000 };
        QList<QByteArray> All;
        for (int V = 0; V < Versions; ++V) {
            QByteArray Text = "Nummer;Fornavn;Efternavn;Gruppe\r\n";
            for (int I = 0; I < Persons[V]; ++I)
                Text += QByteArray::number(10000000 + I) + ";Fornavn;Efternavn " + QByteArray::number(V) + ";Gruppe "
                    + QByteArray::number(I % 50) + "\r\n";
            All << Text;
        }
        return All;
    }();
    return Books[Version];
}

TSetupValues Setup(int Version)
{
    TSetupValues V;
    V.Mobilnummer = QByteArray::number(11111111 * (Version + 1));
    V.Adgangskode = "kode" + QByteArray::number(Version);
    V.CheckMobilOgKode = Version % 2;
    V.BekraeftAfsendelse = Version % 2;
    V.BekraeftAfsendelseAntal = 100 * Version;
    V.HentSaldoMinutter = 10 + 10 * Version;
    V.StartMedWindows = Version % 2;
    V.SendTilTray = Version % 2;
    return V;
}

// A settings file padded with standard keys, so that a save takes a while.
const QByteArray SettingsStart
    = "[System]\r\nKlient version=0.30\r\n[Andet]\r\n" + QByteArray("Fyld=x\r\n").repeated(50000);

void Write(const char* Kind, const QString& File, int Version)
{
    if (std::strcmp(Kind, "book") == 0) {
        WriteFileAtomic(File, Book(Version));
    } else {
        TIniFile Ini(File);
        SaveSetupValues(Ini, Setup(Version), true);
    }
}

// The bytes of each version as a save writes them.
QList<QByteArray> Expected(const char* Kind)
{
    QList<QByteArray> All;
    QTemporaryDir Scratch;
    for (int V = 0; V < Versions; ++V) {
        if (std::strcmp(Kind, "book") == 0) {
            All << Book(V);
        } else {
            const QString File = Scratch.filePath("PelkoVivozav.ini");
            QFile::remove(File);
            QFile Start(File);
            if (!Start.open(QIODevice::WriteOnly) || Start.write(SettingsStart) != SettingsStart.size())
                return {};
            Start.close();
            Write(Kind, File, V);
            QByteArray Bytes;
            ReadWholeFile(File, Bytes);
            All << Bytes;
        }
    }
    return All;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication App(argc, argv);
    App.setApplicationName("PelkoVivozav");
    if (argc == 4 && std::strcmp(argv[1], "write") == 0) {
        const QString File = QString::fromLocal8Bit(argv[3]);
        if (std::strcmp(argv[2], "book") == 0)
            Book(0);
        // The driver's clock for the kill starts here.
        std::printf("ready\n");
        std::fflush(stdout);
        for (int V = 0;; V = (V + 1) % Versions) {
            try {
                Write(argv[2], File, V);
            } catch (const EPvError& E) {
                std::fprintf(stderr, "%s\n", qPrintable(E.Message()));
                return 1;
            }
        }
    }
    if (argc == 3 && std::strcmp(argv[1], "settle") == 0) {
        try {
            RecoverInterruptedWrites({ QString::fromLocal8Bit(argv[2]) });
        } catch (const EPvError& E) {
            std::fprintf(stderr, "%s\n", qPrintable(E.Message()));
            return 1;
        }
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "digests") == 0) {
        for (const QByteArray& Bytes : Expected(argv[2]))
            std::printf("%s\n", QCryptographicHash::hash(Bytes, QCryptographicHash::Sha256).toHex().constData());
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "start") == 0) {
        // The file a run starts from: the first version of its kind.
        const QByteArray Bytes = std::strcmp(argv[2], "book") == 0 ? Book(0) : Expected(argv[2]).value(0);
        QFile File(QString::fromLocal8Bit(argv[3]));
        return File.open(QIODevice::WriteOnly) && File.write(Bytes) == Bytes.size() ? 0 : 1;
    }
    std::fprintf(stderr, "usage: pv_kill_writer start|write book|settings FILE, digests book|settings, settle FILE\n");
    return 2;
}
