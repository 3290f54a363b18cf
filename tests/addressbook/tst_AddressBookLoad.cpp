// "Personer.txt" read and sorted on a thread of its own while the window is
// built: the tree taken over is the one the file gives now, never an older
// file's, and it belongs to the book that takes it.
#include "addressbook/AddressBook.h"
#include "platform/TextFile.h"
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QByteArray Header = "Nummer;Fornavn;Efternavn;Gruppe\r\n";

// Each node as a line, persons indented, in tree order.
QStringList Shape(const TAddressBook& Book)
{
    QStringList Lines;
    Book.ForEachNode([&](const TTreeNode* N) {
        Lines << (N->Level() ? QStringLiteral("  ") : QString()) + AnsiToQString(N->Caption());
    });
    return Lines;
}

QStringList ShapeOf(const QByteArray& File)
{
    TAddressBook Book;
    Book.LoadFileText(File);
    return Shape(Book);
}

void Write(const QString& Path, const QByteArray& Bytes)
{
    QFile F(Path);
    if (!F.open(QIODevice::WriteOnly | QIODevice::Truncate) || F.write(Bytes) != Bytes.size())
        qFatal("cannot write %s", qPrintable(Path));
}

void Append(const QString& Path, const QByteArray& Bytes)
{
    QFile F(Path);
    if (!F.open(QIODevice::Append) || F.write(Bytes) != Bytes.size()) qFatal("cannot append to %s", qPrintable(Path));
}

// What the window does: the load taken over, or the file read at once.
QStringList LoadAsTheWindowDoes(TAddressBook& Book, const QString& Path, bool* Taken = nullptr)
{
    QByteArray Bytes;
    bool Whole = false;
    const bool T = Book.TakeLoad(Bytes, Whole);
    if (Taken) *Taken = T;
    if (!T) {
        QFile F(Path);
        if (F.open(QIODevice::ReadOnly)) Book.LoadFileText(F.readAll());
    }
    return Shape(Book);
}

const QByteArray Unsorted = Header + "3;Carl;;Familie\r\n1;Anne;;Familie\r\n2;Bo;;Venner\r\n4;Dan;;Arbejde\r\n";

} // namespace

class TestAddressBookLoad : public QObject {
    Q_OBJECT
private slots:
    void TakesTheFileAsItIs_data();
    void TakesTheFileAsItIs();
    void ChangedFileIsReadAgain_data();
    void ChangedFileIsReadAgain();
    void NothingToTake();
    void TakenNodesBelongToTheBook();
    void BookGoesWhileLoading();
};

void TestAddressBookLoad::TakesTheFileAsItIs_data()
{
    QTest::addColumn<QByteArray>("File");
    QTest::addColumn<bool>("Whole");
    QTest::newRow("sorted") << QByteArray(Header + "1;Anne;;Familie\r\n2;Bo;;Familie\r\n") << true;
    QTest::newRow("unsorted, groups switching at every line") << Unsorted << true;
    QTest::newRow("a line with a fifth field") << QByteArray(Header + "1;Anne;;Familie;x\r\n") << false;
    QTest::newRow("header only") << Header << true;
    QTest::newRow("empty file") << QByteArray() << true;
}

void TestAddressBookLoad::TakesTheFileAsItIs()
{
    QFETCH(QByteArray, File);
    QFETCH(bool, Whole);
    QTemporaryDir Dir;
    const QString Path = Dir.filePath("Personer.txt");
    Write(Path, File);
    TAddressBook Book;
    Book.StartLoad(Path);
    QByteArray Bytes;
    bool W = !Whole;
    QVERIFY(Book.TakeLoad(Bytes, W));
    QCOMPARE(Bytes, File);
    QCOMPARE(W, Whole);
    QCOMPARE(Shape(Book), ShapeOf(File));
    // Taken once.
    QVERIFY(!Book.TakeLoad(Bytes, W));
}

void TestAddressBookLoad::ChangedFileIsReadAgain_data()
{
    QTest::addColumn<int>("Change");
    QTest::newRow("replaced whole (a save)") << 0;
    QTest::newRow("appended to") << 1;
    QTest::newRow("removed") << 2;
    QTest::newRow("made where there was none") << 3;
}

void TestAddressBookLoad::ChangedFileIsReadAgain()
{
    // Whether the thread read before or after the change, what the book
    // holds in the end is the file as it is now.
    QFETCH(int, Change);
    QTemporaryDir Dir;
    const QString Path = Dir.filePath("Personer.txt");
    if (Change != 3) Write(Path, Unsorted);
    TAddressBook Book;
    Book.StartLoad(Path);
    const QByteArray Other = Header + "9;Ulla;;Nye\r\n";
    switch (Change) {
    case 0: WriteFileAtomic(Path, Other); break;
    case 1: Append(Path, "9;Ulla;;Nye\r\n"); break;
    case 2: QVERIFY(QFile::remove(Path)); break;
    case 3: Write(Path, Other); break;
    }
    QByteArray Now;
    if (QFile::exists(Path)) {
        QFile F(Path);
        QVERIFY(F.open(QIODevice::ReadOnly));
        Now = F.readAll();
    }
    QCOMPARE(LoadAsTheWindowDoes(Book, Path), ShapeOf(Now));
}

void TestAddressBookLoad::NothingToTake()
{
    QTemporaryDir Dir;
    TAddressBook Book;
    Book.AddPerson("Familie", "Anne", "", "1");
    const QStringList Before = Shape(Book);
    QByteArray Bytes = "kept";
    bool Whole = false;
    // No load started, and a load of no file: the book stays as it was.
    QVERIFY(!Book.TakeLoad(Bytes, Whole));
    Book.StartLoad(Dir.filePath("Personer.txt"));
    QVERIFY(!Book.TakeLoad(Bytes, Whole));
    QCOMPARE(Shape(Book), Before);
    QCOMPARE(Bytes, QByteArray("kept"));
}

void TestAddressBookLoad::TakenNodesBelongToTheBook()
{
    QTemporaryDir Dir;
    const QString Path = Dir.filePath("Personer.txt");
    Write(Path, Unsorted);
    TAddressBook Book;
    // Serials the book gave before: the taken nodes come after them all.
    TPersonTreeNode* Old = Book.AddPerson("Gammel", "Old", "", "0");
    const quint64 OldSerial = Old->Serial();
    Book.DeleteNode(Old->Parent());
    Book.StartLoad(Path);
    bool Taken = false;
    QCOMPARE(LoadAsTheWindowDoes(Book, Path, &Taken), ShapeOf(Unsorted));
    QVERIFY(Taken);
    QSet<quint64> Serials;
    Book.ForEachNode([&](const TTreeNode* N) {
        QVERIFY(N->Serial() > OldSerial);
        Serials.insert(N->Serial());
    });
    QCOMPARE(Serials.size(), Book.GroupCount() + Book.PersonCount());
    QCOMPARE(Book.PersonCount(), 4);
    // The book's own rules act on the taken nodes: a new caption re-sorts
    // the person among its siblings here, a new person joins the group
    // found by name, a second load would start empty.
    TTreeNode* Familie = Book.FindGroup("FAMILIE");
    QVERIFY(Familie);
    auto* Anne = static_cast<TPersonTreeNode*>(Familie->Child(0));
    UpdatePersonCaption(*Anne, "Dorte", "", "1");
    QCOMPARE(Familie->Child(1), Anne);
    QVERIFY(Book.AddPerson("familie", "Bent", "", "5"));
    QCOMPARE(Familie->ChildCount(), 3);
    QCOMPARE(Book.PersonCount(), 5);
}

void TestAddressBookLoad::BookGoesWhileLoading()
{
    // A window closed at once: the load is waited for, nothing leaks.
    QTemporaryDir Dir;
    const QString Path = Dir.filePath("Personer.txt");
    Write(Path, Unsorted);
    for (int I = 0; I < 3; ++I) {
        TAddressBook Book;
        Book.StartLoad(Path);
        if (I == 1) Book.StartLoad(Path); // started again: the first is waited for
    }
}

QTEST_GUILESS_MAIN(TestAddressBookLoad)
#include "tst_AddressBookLoad.moc"
