// "Personer.txt" on disk: the kept copy of a file that did not load whole,
// and the load that reads and sorts the file beside the window's building.
#include "addressbook/AddressBook.h"
#include "platform/Errors.h"
#include "platform/TextFile.h"
#include <QFile>
#include <thread>

// ---- The file on disk ----------------------------------------------------------

TPersonFile::TPersonFile(QString FileName)
    : FFileName(std::move(FileName))
{
}

bool TPersonFile::Load(TAddressBook& Book)
{
    // A load begun beside the window's building is taken over where it read
    // the file as it still is; otherwise the file is read here.
    QByteArray Bytes;
    bool Whole = false;
    if (!Book.TakeLoad(Bytes, Whole)) {
        if (!QFile::exists(FFileName))
            return false;
        QFile File(FFileName);
        if (!File.open(QIODevice::ReadOnly))
            throw EInOutError(FFileName + QStringLiteral(": ") + File.errorString());
        Bytes = File.readAll();
        if (File.error() != QFileDevice::NoError)
            throw EInOutError(FFileName + QStringLiteral(": ") + File.errorString());
        Whole = Book.LoadFileText(Bytes);
    }
    if (!Whole) {
        FUnread = std::move(Bytes);
        FNotWhole = true;
    }
    return true;
}

QString TPersonFile::KeepUnreadCopy()
{
    if (!FNotWhole)
        return {};
    QString Copy = FFileName + QStringLiteral(".bak");
    for (int N = 2;; ++N) {
        QByteArray Existing;
        if (!QFile::exists(Copy) || (ReadWholeFile(Copy, Existing) && Existing == FUnread))
            break;
        Copy = FFileName + QStringLiteral(".bak") + QString::number(N);
    }
    if (!QFile::exists(Copy))
        WriteFileAtomic(Copy, FUnread);
    FNotWhole = false;
    FUnread.clear();
    return Copy;
}

void TPersonFile::Save(const TAddressBook& Book) const { WriteFileAtomic(FFileName, Book.FileText()); }

// ---- Loading beside the window -------------------------------------------------


struct TAddressBook::TLoad {
    QString FileName;
    // Written by the thread only, read after it was joined.
    TFileStamp Before, After;
    bool Done = false;
    QByteArray Bytes;
    TAddressBook Book;
    bool Whole = false;
    std::thread Thread;

    ~TLoad()
    {
        if (Thread.joinable())
            Thread.join();
    }

    void Run()
    {
        try {
            Before = FileStampOf(FileName);
            if (!Before.Exists)
                return;
            QFile File(FileName);
            if (!File.open(QIODevice::ReadOnly))
                return;
            Bytes = File.readAll();
            if (File.error() != QFileDevice::NoError)
                return;
            File.close();
            After = FileStampOf(FileName);
            Whole = Book.LoadFileText(Bytes);
            Done = true;
        } catch (...) {
            // Whatever went wrong is met again, and reported, when the
            // window reads the file itself.
            Done = false;
        }
    }
};

void TAddressBook::StartLoad(const QString& FileName)
{
    FLoad.reset();
    auto Load = std::make_unique<TLoad>();
    Load->FileName = FileName;
    TLoad* L = Load.get();
    Load->Thread = std::thread([L] { L->Run(); });
    FLoad = std::move(Load);
}

bool TAddressBook::TakeLoad(QByteArray& Bytes, bool& Whole)
{
    if (!FLoad)
        return false;
    const std::unique_ptr<TLoad> Load = std::move(FLoad);
    Load->Thread.join();
    // The file read must be the file there now: a save or a recovery of an
    // interrupted save since then replaced it.
    if (!Load->Done || !(Load->Before == Load->After) || !(FileStampOf(Load->FileName) == Load->Before))
        return false;
    TakeOver(Load->Book);
    Bytes = std::move(Load->Bytes);
    Whole = Load->Whole;
    return true;
}

void TAddressBook::TakeOver(TAddressBook& From)
{
    // The nodes come with their own serials, which may be ones this book
    // gave before: they move past all of them, keeping their order, so that
    // no node is taken for one that was here.
    const quint64 Offset = FNextSerial;
    for (const auto& G : From.FGroups) {
        G->FSerial += Offset;
        G->FBook = this;
        for (const auto& P : G->FChildren) {
            P->FSerial += Offset;
            P->FBook = this;
        }
    }
    FGroups = std::move(From.FGroups);
    FTopUnsorted = From.FTopUnsorted;
    FPersonCount = From.FPersonCount;
    FNextSerial = Offset + From.FNextSerial;
    InvalidateGroupIndex();
    From.Clear();
}

// Made and destroyed where the load they may hold is a complete type.
TAddressBook::TAddressBook() = default;
TAddressBook::~TAddressBook() = default;
