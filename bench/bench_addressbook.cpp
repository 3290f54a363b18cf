// Figures for the address book, each beside its floor in the same run, with
// 10,000 persons in 100 groups (the names hold Danish letters, so the
// collation has real work):
//  - loading "Personer.txt" into the model vs. reading the file and splitting
//    it into lines and ';' fields;
//  - building the recipients with every person ticked (every keystroke in the
//    extra numbers does this);
//  - ticking a group of 1,000 persons and building the recipients;
//  - saving (FileText and the atomic write) vs. writing the same bytes in one
//    write;
//  - a CSV import of 100,000 lines vs. one of 10,000 lines.
// The collation follows the default locale: Danish unless PV_BENCH_LOCALE
// names another (e.g. "C").
#include "addressbook/AddressBook.h"
#include "addressbook/ContactImport.h"
#include "addressbook/Recipients.h"
#include "platform/TextFile.h"
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

const QList<AnsiString> FirstNames
    = { "Hans", "Poul", "S\xF8ren", "\xC5se", "Anne", "Bo", "Mette", "J\xF8rgen", "Kirsten", "Lars",
          "\xC6"
          "gir",
          "Ole", "Birthe", "Niels", "Karen", "Aage", "Inge", "Erik", "Lise", "Mads" };
const QList<AnsiString> LastNames = { "Petersen", "Andersen", "Nielsen", "Hansen", "J\xF8rgensen", "S\xF8rensen",
    "Rasmussen", "M\xF8ller", "Kristensen", "Larsen", "Aagaard", "\xC5gesen", "Christiansen", "Poulsen", "Madsen" };

AnsiString Pick(QRandomGenerator& R, const QList<AnsiString>& From) { return From[R.bounded(int(From.size()))]; }

AnsiString RandomNumber(QRandomGenerator& R) { return AnsiString::number(20000000 + R.bounded(79999999)); }

// The file as the program writes it: persons in tree order.
QByteArray PersonFile(int Groups, int PerGroup, int BigGroup = 0)
{
    QRandomGenerator R(42);
    TAddressBook Book;
    Book.BeginUpdate();
    for (int G = 0; G < Groups; ++G) {
        const AnsiString Group = "Gruppe " + AnsiString::number(G) + (G % 3 == 0 ? " \xE6\xF8\xE5" : "");
        const int Count = G == 0 && BigGroup > 0 ? BigGroup : PerGroup;
        for (int P = 0; P < Count; ++P)
            Book.AddPerson(Group, Pick(R, FirstNames), Pick(R, LastNames), RandomNumber(R));
    }
    Book.EndUpdate();
    Book.SortAll();
    return Book.FileText();
}

const QByteArray& TenThousand()
{
    static const QByteArray File = PersonFile(100, 100);
    return File;
}

QTemporaryDir& Dir()
{
    static QTemporaryDir D;
    return D;
}

QString StoredFile(const QString& Name, const QByteArray& Bytes)
{
    const QString Path = Dir().filePath(Name);
    QFile F(Path);
    if (!F.open(QIODevice::WriteOnly) || F.write(Bytes) != Bytes.size())
        qFatal("cannot write %s", qPrintable(Path));
    return Path;
}

QByteArray Read(const QString& Path)
{
    QByteArray Bytes;
    if (!ReadWholeFile(Path, Bytes))
        qFatal("cannot read %s", qPrintable(Path));
    return Bytes;
}

// ---- Loading -------------------------------------------------------------------

void BM_Load_Floor(benchmark::State& State)
{
    const QString Path = StoredFile("Floor.txt", TenThousand());
    for (auto _ : State) {
        const QByteArray Bytes = Read(Path);
        qsizetype Fields = 0;
        const QList<AnsiString> Lines = TextLines(Bytes);
        for (const AnsiString& Line : Lines)
            Fields += Line.split(';').size();
        benchmark::DoNotOptimize(Fields);
    }
}
BENCHMARK(BM_Load_Floor)->Unit(benchmark::kMillisecond);

void BM_Load_Model(benchmark::State& State)
{
    const QString Path = StoredFile("Personer.txt", TenThousand());
    for (auto _ : State) {
        TAddressBook Book;
        Book.LoadFileText(Read(Path));
        benchmark::DoNotOptimize(Book.PersonCount());
    }
}
BENCHMARK(BM_Load_Model)->Unit(benchmark::kMillisecond);

// A file in no order at all (written by hand or by another program): every
// group is sorted with collation keys.
void BM_Load_Model_Shuffled(benchmark::State& State)
{
    QList<QByteArray> Lines = TenThousand().split('\n');
    const QByteArray Header = Lines.takeFirst();
    std::shuffle(Lines.begin(), Lines.end(), QRandomGenerator(7));
    const QString Path = StoredFile("Shuffled.txt", Header + "\n" + Lines.join('\n'));
    for (auto _ : State) {
        TAddressBook Book;
        Book.LoadFileText(Read(Path));
        benchmark::DoNotOptimize(Book.PersonCount());
    }
}
BENCHMARK(BM_Load_Model_Shuffled)->Unit(benchmark::kMillisecond);

// ---- Recipients ----------------------------------------------------------------

void BM_BuildRecipients_AllTicked(benchmark::State& State)
{
    TAddressBook Book;
    Book.LoadFileText(TenThousand());
    for (int G = 0; G < Book.GroupCount(); ++G)
        Book.ToggleNodeCheck(Book.Group(G));
    const AnsiString Extra = "12345678, 87654321;+4512345678";
    for (auto _ : State) {
        const TRecipients R = BuildRecipients(Extra, Book);
        benchmark::DoNotOptimize(R.Entries.size());
    }
    State.counters["entries"] = double(BuildRecipients(Extra, Book).Entries.size());
}
BENCHMARK(BM_BuildRecipients_AllTicked)->Unit(benchmark::kMicrosecond);

void BM_TickGroupOf1000(benchmark::State& State)
{
    TAddressBook Book;
    Book.LoadFileText(PersonFile(91, 100, 1000)); // one group of 1,000, 90 of 100
    TTreeNode* Big = nullptr;
    for (int G = 0; G < Book.GroupCount(); ++G)
        if (Book.Group(G)->ChildCount() == 1000)
            Big = Book.Group(G);
    if (!Big)
        qFatal("no group of 1,000");
    for (auto _ : State) {
        Book.ToggleNodeCheck(Big); // ticks and unticks by turns
        const TRecipients R = BuildRecipients("", Book);
        benchmark::DoNotOptimize(R.Entries.size());
    }
}
BENCHMARK(BM_TickGroupOf1000)->Unit(benchmark::kMicrosecond);

// ---- Saving --------------------------------------------------------------------

void BM_Save_Floor(benchmark::State& State)
{
    const QByteArray Bytes = TenThousand();
    const QByteArray Path = QFile::encodeName(Dir().filePath("FloorWrite.txt"));
    for (auto _ : State) {
        // A new file each time: rewriting one in place makes the file system
        // flush on close, which no save does.
        ::unlink(Path.constData());
        const int Fd = ::open(Path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (Fd < 0 || ::write(Fd, Bytes.constData(), size_t(Bytes.size())) != Bytes.size())
            qFatal("write failed");
        ::close(Fd);
    }
}
BENCHMARK(BM_Save_Floor)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor with the durability the atomic write gives (the data on disk
// before the name points at it).
void BM_Save_Floor_Synced(benchmark::State& State)
{
    const QByteArray Bytes = TenThousand();
    const QByteArray Path = QFile::encodeName(Dir().filePath("FloorSynced.txt"));
    for (auto _ : State) {
        ::unlink(Path.constData());
        const int Fd = ::open(Path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (Fd < 0 || ::write(Fd, Bytes.constData(), size_t(Bytes.size())) != Bytes.size() || ::fsync(Fd) != 0)
            qFatal("write failed");
        ::close(Fd);
    }
}
BENCHMARK(BM_Save_Floor_Synced)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Save_Model(benchmark::State& State)
{
    TAddressBook Book;
    Book.LoadFileText(TenThousand());
    const QString Path = Dir().filePath("Personer.txt");
    for (auto _ : State)
        WriteFileAtomic(Path, Book.FileText());
    if (Read(Path) != TenThousand())
        qFatal("saved file differs");
}
BENCHMARK(BM_Save_Model)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two halves of a save.
void BM_Save_FileText(benchmark::State& State)
{
    TAddressBook Book;
    Book.LoadFileText(TenThousand());
    for (auto _ : State)
        benchmark::DoNotOptimize(Book.FileText().size());
}
BENCHMARK(BM_Save_FileText)->Unit(benchmark::kMillisecond);

void BM_Save_AtomicWrite(benchmark::State& State)
{
    const QByteArray Bytes = TenThousand();
    const QString Path = Dir().filePath("Atomic.txt");
    for (auto _ : State)
        WriteFileAtomic(Path, Bytes);
}
BENCHMARK(BM_Save_AtomicWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- CSV import ----------------------------------------------------------------

// A spreadsheet export (UTF-8, persons in no order) of the given length.
QByteArray CsvFile(int Lines)
{
    QRandomGenerator R(Lines);
    QByteArray Text = "Fornavn;Efternavn;Adresse;By;Nummer\r\n";
    for (int I = 0; I < Lines; ++I)
        Text += Pick(R, FirstNames) + ";" + Pick(R, LastNames) + ";Vejen " + QByteArray::number(I % 97)
            + ";7400 Herning;" + RandomNumber(R) + "\r\n";
    return AnsiToUtf8(Text);
}

void BM_CsvImport(benchmark::State& State)
{
    const QString Path = StoredFile("Import" + QString::number(State.range(0)) + ".csv", CsvFile(int(State.range(0))));
    for (auto _ : State) {
        auto Book = std::make_unique<TAddressBook>();
        {
            bool HasLines = false;
            const QList<TImportedPerson> Persons = ParseCsvImport(CsvFileText(Read(Path)), HasLines);
            Book->BeginUpdate();
            for (const TImportedPerson& P : Persons)
                Book->AddPerson(CsvImportGroup, P.FirstName, P.LastName, P.Number);
            Book->EndUpdate();
        }
        benchmark::DoNotOptimize(Book->PersonCount());
        // The import ends here; the address book would live on.
        State.PauseTiming();
        Book.reset();
        State.ResumeTiming();
    }
}
BENCHMARK(BM_CsvImport)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    const QByteArray Locale = qgetenv("PV_BENCH_LOCALE");
    QLocale::setDefault(QLocale(QString::fromLatin1(Locale.isEmpty() ? QByteArray("da_DK") : Locale)));
    if (!Dir().isValid())
        qFatal("no temporary folder");
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("collation locale", QLocale().name().toStdString());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
