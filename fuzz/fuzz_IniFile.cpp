// The INI file on a real file: any starting bytes, then a few writes, erases
// and replacements. After each, a written value reads back as the profile
// rules say, every other key reads as before, a refused write leaves the
// file's bytes alone, a replacement is the erase and the write in one, and
// the section list stays within its buffer.
#include "FuzzSupport.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr qsizetype SectionListBuffer = 16384;
constexpr qsizetype MaxValueLength = 2047;
const AnsiString Missing = "\x01(missing)\x02";

std::string Lit(const QByteArray& B) { return CLiteral(B); }
std::string Lit(const std::optional<QByteArray>& B) { return B ? CLiteral(*B) : std::string("(no file)"); }

// Files in memory where the machine offers it: every write is a whole-file
// replacement, and thousands of them a second would wear a disk for nothing.
struct TFiles {
    QTemporaryDir Dir { QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/pv-fuzz-ini-XXXXXX")
                                                                   : QDir::tempPath() + "/pv-fuzz-ini-XXXXXX" };
    QString Main = Dir.filePath(QStringLiteral("PelkoVivozav.ini"));
    QString Twin = Dir.filePath(QStringLiteral("Twin.ini"));
};

TFiles& Files()
{
    static TFiles F;
    if (!F.Dir.isValid())
        FuzzFail("a temporary folder for the INI files", {});
    return F;
}

bool HasLineBreak(const QByteArray& Name) { return Name.contains('\r') || Name.contains('\n'); }

// Names, once trimmed, that the file plainly can hold: on one line, and a
// key that reads as a key (no '=', not looking like a header or a comment).
bool PlainlyStorable(const QByteArray& Section, const QByteArray& Key)
{
    const QByteArray S = IniTrim(Section), K = IniTrim(Key);
    return !HasLineBreak(S) && !HasLineBreak(K) && !S.contains('\0') && !K.contains('\0') && !K.contains('=')
        && !K.startsWith('[') && !K.startsWith(';');
}

// Names that can only be refused. (A NUL in a name may go either way, but
// what is accepted must read back.)
bool PlainlyRefused(const QByteArray& Section, const QByteArray& Key)
{
    const QByteArray S = IniTrim(Section), K = IniTrim(Key);
    return HasLineBreak(S) || HasLineBreak(K) || K.contains('=') || K.startsWith('[') || K.startsWith(';');
}

// What a written value reads back as: the value is cut at a line break or
// NUL (the rest could not stay on its line), blanks around it go, one pair
// of enclosing matching quotes goes, and at most 2047 characters come back.
QByteArray ExpectedRead(const QByteArray& Written)
{
    qsizetype Cut = Written.size();
    for (qsizetype I = 0; I < Written.size(); ++I)
        if (Written[I] == '\r' || Written[I] == '\n' || Written[I] == '\0') {
            Cut = I;
            break;
        }
    QByteArray V = IniTrim(Written.left(Cut));
    if (V.size() >= 2 && (V.front() == '\'' || V.front() == '"') && V.back() == V.front())
        V = V.mid(1, V.size() - 2);
    return V.left(MaxValueLength);
}

struct TProbe {
    QByteArray Section;
    QByteArray Key;
};

QList<QByteArray> ReadProbes(const TIniFile& Ini, const std::vector<TProbe>& Probes)
{
    QList<QByteArray> Values;
    for (const TProbe& P : Probes)
        Values.append(Ini.ReadString(P.Section, P.Key, Missing));
    return Values;
}

qsizetype ListBytes(const QList<QByteArray>& Names)
{
    qsizetype Used = 0;
    for (const QByteArray& N : Names)
        Used += N.size() + 1;
    return Used;
}

QList<QByteArray> CheckedSections(const TIniFile& Ini)
{
    const QList<QByteArray> Names = Ini.ReadSections();
    PV_EXPECT(ListBytes(Names) <= SectionListBuffer, "the section list fits its buffer",
        { "Bytes", NumberText(ListBytes(Names)) });
    return Names;
}

// Section and key names as a starting file spells them (roughly: a probe
// that names nothing in the file is as good as any).
void HarvestNames(const QByteArray& File, std::vector<TProbe>& Probes, size_t Max)
{
    QByteArray Section;
    QByteArray Lines = File;
    Lines.replace('\r', '\n');
    for (const QByteArray& Raw : Lines.split('\n')) {
        if (Probes.size() >= Max)
            return;
        const QByteArray Line = IniTrim(Raw);
        if (Line.startsWith('[') && Line.lastIndexOf(']') > 0) {
            Section = Line.mid(1, Line.lastIndexOf(']') - 1);
            Probes.push_back({ Section, "Key" });
        } else if (Line.contains('=')) {
            Probes.push_back({ Section, Line.left(Line.indexOf('=')) });
        }
    }
}

enum TOpKind { okWrite, okErase, okReplace, okInteger, okBool, okCount };

struct TOp {
    TOpKind Kind = okWrite;
    QByteArray Erased, Section, Key, Value;
    int Number = 0;
};

class TRun {
public:
    TRun(const std::vector<TProbe>& Probes)
        : FIni(Files().Main)
        , FProbes(Probes)
    {
    }

    void Do(const TOp& Op)
    {
        FBefore = FileBytes(Files().Main);
        FBeforeValues = ReadProbes(FIni, FProbes);
        FBeforeSections = CheckedSections(FIni);
        switch (Op.Kind) {
        case okWrite:
        case okInteger:
        case okBool:
            Write(Op);
            break;
        case okErase:
            Erase(Op);
            break;
        case okReplace:
            Replace(Op);
            break;
        case okCount:
            break;
        }
    }

private:
    // Every probe not in Affected reads as before the operation.
    template <class F> void OthersUnchanged(const char* What, F&& Affected)
    {
        const QList<QByteArray> After = ReadProbes(FIni, FProbes);
        for (size_t I = 0; I < FProbes.size(); ++I) {
            if (Affected(FProbes[I]))
                continue;
            PV_EXPECT(After[qsizetype(I)] == FBeforeValues[qsizetype(I)], "other keys read as before",
                { "Operation", What }, { "File before", Lit(FBefore) }, { "File after", Lit(FileBytes(Files().Main)) },
                { "Section", Lit(FProbes[I].Section) }, { "Key", Lit(FProbes[I].Key) },
                { "Before", Lit(FBeforeValues[qsizetype(I)]) }, { "After", Lit(After[qsizetype(I)]) });
        }
    }

    bool SectionExisted(const QByteArray& Section) const
    {
        for (const QByteArray& N : FBeforeSections)
            if (Fold(N) == Fold(Section))
                return true;
        return false;
    }

    void RefusalLeftFileAlone(const TOp& Op)
    {
        PV_EXPECT(!PlainlyStorable(Op.Section, Op.Key), "names that can be stored are not refused",
            { "Section", Lit(Op.Section) }, { "Key", Lit(Op.Key) });
        PV_EXPECT(FileBytes(Files().Main) == FBefore, "a refused write leaves the bytes alone",
            { "Section", Lit(Op.Section) }, { "Key", Lit(Op.Key) }, { "Before", Lit(FBefore) },
            { "After", Lit(FileBytes(Files().Main)) });
    }

    // After a write of Op's key: the value reads back, the rest reads as
    // before, and the section list gained the section if it was new.
    void WrittenReadsBack(const TOp& Op, const char* What)
    {
        PV_EXPECT(!PlainlyRefused(Op.Section, Op.Key), "names that cannot be stored are refused",
            { "Section", Lit(Op.Section) }, { "Key", Lit(Op.Key) });
        const QByteArray After = FIni.ReadString(Op.Section, Op.Key, Missing);
        if (Op.Kind == okWrite || Op.Kind == okReplace) {
            PV_EXPECT(After == ExpectedRead(Op.Value), "a written value reads back", { "Operation", What },
                { "File before", Lit(FBefore) }, { "File after", Lit(FileBytes(Files().Main)) },
                { "Section", Lit(Op.Section) }, { "Key", Lit(Op.Key) }, { "Value", Lit(Op.Value) },
                { "Read", Lit(After) }, { "Expected", Lit(ExpectedRead(Op.Value)) });
        } else if (Op.Kind == okInteger) {
            PV_EXPECT(FIni.ReadInteger(Op.Section, Op.Key, Op.Number ^ 1) == Op.Number, "a written integer reads back",
                { "Section", Lit(Op.Section) }, { "Key", Lit(Op.Key) }, { "Number", NumberText(Op.Number) },
                { "Read", Lit(After) });
        } else {
            const bool Value = Op.Number & 1;
            PV_EXPECT(FIni.ReadBool(Op.Section, Op.Key, !Value) == Value, "a written flag reads back",
                { "Section", Lit(Op.Section) }, { "Key", Lit(Op.Key) }, { "Read", Lit(After) });
        }
    }

    void Write(const TOp& Op)
    {
        try {
            if (Op.Kind == okWrite)
                FIni.WriteString(Op.Section, Op.Key, Op.Value);
            else if (Op.Kind == okInteger)
                FIni.WriteInteger(Op.Section, Op.Key, Op.Number);
            else
                FIni.WriteBool(Op.Section, Op.Key, Op.Number & 1);
        } catch (const EIniFileError&) {
            RefusalLeftFileAlone(Op);
            return;
        }
        WrittenReadsBack(Op, "write");
        const QByteArray S = Fold(Op.Section), K = Fold(Op.Key);
        OthersUnchanged("write", [&](const TProbe& P) { return Fold(P.Section) == S && Fold(P.Key) == K; });

        const QList<QByteArray> Sections = CheckedSections(FIni);
        if (ListBytes(FBeforeSections) + IniTrim(Op.Section).size() + 1 <= SectionListBuffer) {
            QList<QByteArray> Expected = FBeforeSections;
            if (!SectionExisted(Op.Section))
                Expected.append(IniTrim(Op.Section));
            PV_EXPECT(Sections == Expected, "a write adds its section when it is new",
                { "File before", Lit(FBefore) }, { "Section", Lit(Op.Section) }, { "Sections", ListLiteral(Sections) },
                { "Expected", ListLiteral(Expected) });
        }
    }

    // The first section of the name goes, with its keys; nothing else changes.
    void Erase(const TOp& Op)
    {
        FIni.EraseSection(Op.Section);
        const QByteArray S = Fold(Op.Section);
        OthersUnchanged("erase", [&](const TProbe& P) { return Fold(P.Section) == S; });
        if (!SectionExisted(Op.Section) && ListBytes(FBeforeSections) < SectionListBuffer / 2)
            PV_EXPECT(FileBytes(Files().Main) == FBefore, "erasing a missing section changes nothing",
                { "Section", Lit(Op.Section) }, { "File", Lit(FBefore) });
        if (ListBytes(FBeforeSections) < SectionListBuffer / 2) {
            QList<QByteArray> Expected = FBeforeSections;
            for (qsizetype I = 0; I < Expected.size(); ++I)
                if (Fold(Expected[I]) == S) {
                    Expected.removeAt(I);
                    break;
                }
            const QList<QByteArray> Sections = CheckedSections(FIni);
            PV_EXPECT(Sections == Expected, "an erase takes out one section", { "File before", Lit(FBefore) },
                { "Section", Lit(Op.Section) }, { "Sections", ListLiteral(Sections) },
                { "Expected", ListLiteral(Expected) });
        }
    }

    // One replacement of the file that does what an erase and then a write do.
    void Replace(const TOp& Op)
    {
        PutFile(Files().Twin, FBefore);
        try {
            FIni.ReplaceSection(Op.Erased, Op.Section, Op.Key, Op.Value);
        } catch (const EIniFileError&) {
            RefusalLeftFileAlone(Op);
            return;
        }
        TIniFile Twin(Files().Twin);
        Twin.EraseSection(Op.Erased);
        Twin.WriteString(Op.Section, Op.Key, Op.Value);
        PV_EXPECT(FileBytes(Files().Main) == FileBytes(Files().Twin), "a replacement is an erase and a write",
            { "File before", Lit(FBefore) }, { "Erased", Lit(Op.Erased) }, { "Section", Lit(Op.Section) },
            { "Key", Lit(Op.Key) }, { "Value", Lit(Op.Value) }, { "Replaced", Lit(FileBytes(Files().Main)) },
            { "Erased then written", Lit(FileBytes(Files().Twin)) });
        WrittenReadsBack(Op, "replace");
        const QByteArray E = Fold(Op.Erased), S = Fold(Op.Section), K = Fold(Op.Key);
        OthersUnchanged("replace",
            [&](const TProbe& P) { return Fold(P.Section) == E || (Fold(P.Section) == S && Fold(P.Key) == K); });
    }

    TIniFile FIni;
    const std::vector<TProbe>& FProbes;
    std::optional<QByteArray> FBefore;
    QList<QByteArray> FBeforeValues;
    QList<QByteArray> FBeforeSections;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TFuzzInput In(Data, Size);
    const uint8_t Flags = In.Byte();
    const QByteArray Initial = In.Field(1 << 14);
    std::vector<TOp> Ops;
    std::vector<TProbe> Probes;
    while (!In.AtEnd() && Ops.size() < 6) {
        TOp Op;
        Op.Kind = TOpKind(In.Byte() % okCount);
        if (Op.Kind == okReplace)
            Op.Erased = In.Field(64);
        Op.Section = In.Field(64);
        if (Op.Kind != okErase)
            Op.Key = In.Field(64);
        if (Op.Kind == okWrite || Op.Kind == okReplace)
            Op.Value = In.Field(4096);
        if (Op.Kind == okInteger || Op.Kind == okBool)
            for (int I = 0; I < 4; ++I)
                Op.Number = int(unsigned(Op.Number) << 8 | In.Byte());
        Probes.push_back({ Op.Section, Op.Kind == okErase ? QByteArray("Key") : Op.Key });
        if (Op.Kind == okReplace)
            Probes.push_back({ Op.Erased, Op.Key });
        Ops.push_back(Op);
    }
    HarvestNames(Initial, Probes, 16);

    // Bit 0 set: the file does not exist at first.
    PutFile(Files().Main, (Flags & 1) ? std::nullopt : std::optional<QByteArray>(Initial));
    TRun Run(Probes);
    for (const TOp& Op : Ops)
        Run.Do(Op);
    return 0;
}
