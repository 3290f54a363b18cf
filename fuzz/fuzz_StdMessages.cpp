// The standard messages on a real file: any starting bytes, then a few saves
// (new, over an existing one, replacing one opened from the list). After
// each, a stored message reads back as the same lines, every other message
// reads as before, and a save that is refused leaves the file's bytes alone.
#include "FuzzSupport.h"
#include "messages/StdMessages.h"
#include "platform/DelimitedText.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>
#include <string>
#include <vector>

namespace {

using TLines = QList<AnsiString>;

std::string Lit(const QByteArray& B) { return CLiteral(B); }
std::string Lit(const std::optional<QByteArray>& B) { return B ? CLiteral(*B) : std::string("(no file)"); }

// Files in memory where the machine offers it, as for the INI target.
struct TFiles {
    QTemporaryDir Dir { QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/pv-fuzz-std-XXXXXX")
                                                                   : QDir::tempPath() + "/pv-fuzz-std-XXXXXX" };
    QString Main = Dir.filePath(QStringLiteral("StdTekster.ini"));
};

TFiles& Files()
{
    static TFiles F;
    if (!F.Dir.isValid())
        FuzzFail("a temporary folder for the file", {});
    return F;
}

std::optional<QByteArray> FileBytes() { return ::FileBytes(Files().Main); }

void PutFile(const std::optional<QByteArray>& Bytes) { ::PutFile(Files().Main, Bytes); }

bool HasBreakOrNul(const QByteArray& Text) { return Text.contains('\r') || Text.contains('\n') || Text.contains('\0'); }

// Lines the file could not give back whole: a line break or NUL in a line,
// or a stored text longer than the reader gives back.
bool Unstorable(const TLines& Lines)
{
    for (const AnsiString& Line : Lines)
        if (HasBreakOrNul(Line))
            return true;
    return DelimitedText(Lines, StdTextDelimiter, StdTextQuote).size() > TIniFile::MaxValueLength;
}

std::string LinesLit(const TLines& Lines) { return ListLiteral(Lines); }

// The descriptions a starting file holds, roughly, besides those it lists.
void HarvestNames(const QByteArray& File, QList<QByteArray>& Names)
{
    QByteArray Lines = File;
    Lines.replace('\r', '\n');
    for (const QByteArray& Raw : Lines.split('\n')) {
        const QByteArray Line = IniTrim(Raw);
        if (Line.startsWith('[') && Line.lastIndexOf(']') > 0 && Names.size() < 24)
            Names.append(Line.mid(1, Line.lastIndexOf(']') - 1));
    }
}

struct TSave {
    QByteArray Replaced;
    QByteArray Name;
    TLines Lines;
};

class TRun {
public:
    TRun()
        : FIni(Files().Main)
        , FStore(FIni)
    {
    }

    void Save(const TSave& Op, QList<QByteArray> Probes)
    {
        const std::optional<QByteArray> Before = FileBytes();
        HarvestNames(Before.value_or(QByteArray()), Probes);
        Probes.append(FStore.Names());
        QList<TLines> BeforeLines;
        for (const QByteArray& Name : Probes)
            BeforeLines.append(FStore.Lines(Name));

        bool Refused = false;
        bool NamesRefused = false;
        try {
            FStore.Save(Op.Replaced, Op.Name, Op.Lines);
        } catch (const EStdTextNotStorable&) {
            Refused = true;
        } catch (const EIniFileError&) {
            Refused = NamesRefused = true;
        }

        PV_EXPECT(Refused || !Unstorable(Op.Lines), "lines that cannot come back whole are refused",
            { "Lines", LinesLit(Op.Lines) });
        if (!NamesRefused)
            PV_EXPECT(Refused == Unstorable(Op.Lines), "lines that can come back whole are stored",
                { "Name", Lit(Op.Name) }, { "Lines", LinesLit(Op.Lines) });
        if (NamesRefused)
            PV_EXPECT(HasBreakOrNul(IniTrim(Op.Name)), "only a description the file cannot hold is refused",
                { "Name", Lit(Op.Name) }, { "Replaced", Lit(Op.Replaced) });
        if (Refused) {
            PV_EXPECT(FileBytes() == Before, "a refused save leaves the bytes alone", { "Name", Lit(Op.Name) },
                { "Lines", LinesLit(Op.Lines) }, { "Before", Lit(Before) }, { "After", Lit(FileBytes()) });
            return;
        }

        const TLines Read = FStore.Lines(Op.Name);
        PV_EXPECT(Read == Op.Lines, "a saved message reads back as the same lines", { "File before", Lit(Before) },
            { "Replaced", Lit(Op.Replaced) }, { "Name", Lit(Op.Name) }, { "Lines", LinesLit(Op.Lines) },
            { "Read", LinesLit(Read) }, { "File after", Lit(FileBytes()) });

        const QByteArray Saved = Fold(Op.Name), Erased = Fold(Op.Replaced);
        for (qsizetype I = 0; I < Probes.size(); ++I) {
            const QByteArray Probe = Fold(Probes[I]);
            if (Probe == Saved || (!Op.Replaced.isEmpty() && Probe == Erased))
                continue;
            const TLines After = FStore.Lines(Probes[I]);
            PV_EXPECT(After == BeforeLines[I], "other messages read as before", { "File before", Lit(Before) },
                { "Replaced", Lit(Op.Replaced) }, { "Name", Lit(Op.Name) }, { "Other", Lit(Probes[I]) },
                { "Before", LinesLit(BeforeLines[I]) }, { "After", LinesLit(After) },
                { "File after", Lit(FileBytes()) });
        }
    }

private:
    TIniFile FIni;
    TStdMessages FStore;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TFuzzInput In(Data, Size);
    const uint8_t Flags = In.Byte();
    const QByteArray Initial = In.Field(1 << 13);
    std::vector<TSave> Ops;
    while (!In.AtEnd() && Ops.size() < 4) {
        TSave Op;
        // Bit 0: the entry was opened from the list, so the save replaces it.
        const uint8_t Kind = In.Byte();
        if (Kind & 1)
            Op.Replaced = In.Field(64);
        Op.Name = In.Field(64);
        const int Count = In.Byte() % 9;
        for (int I = 0; I < Count; ++I) {
            // A line may be repeated, so that texts reach the reader's limit
            // from short inputs.
            const int Repeat = 1 + In.Byte() % 64;
            Op.Lines.append(In.Field(256).repeated(Repeat));
        }
        Ops.push_back(Op);
    }

    // Bit 0 set: the file does not exist at first.
    PutFile((Flags & 1) ? std::nullopt : std::optional<QByteArray>(Initial));
    TRun Run;
    QList<QByteArray> Probes;
    for (const TSave& Op : Ops) {
        Probes.append(Op.Name);
        if (!Op.Replaced.isEmpty())
            Probes.append(Op.Replaced);
    }
    for (const TSave& Op : Ops)
        Run.Save(Op, Probes);
    return 0;
}
