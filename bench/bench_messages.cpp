// Figures for the messages core:
//  - one keystroke in a 10,000-character message to 10,000 recipients: the
//    character count and the composer's figures (the window's widget work
//    comes on top), and the same with the text converted from the widget's
//    Unicode as the window must do on every change;
//  - the SendMessage body for 1,000 and for 10,000 recipients (the ratio
//    shows whether any step grows faster than the recipient list);
//  - reading 600 standard messages: the names and the lines of each;
//  - a 300-character personal text to 10,000 recipients (persons and typed
//    numbers): their fields taken from the recipient list, the figures of
//    one keystroke (reading the text and every recipient's length), and
//    the requests of the send (every text made and grouped).
#include "addressbook/AddressBook.h"
#include "addressbook/Recipients.h"
#include "messages/Composer.h"
#include "messages/PersonalText.h"
#include "messages/SendRequest.h"
#include "messages/StdMessages.h"
#include "platform/DelimitedText.h"
#include "platform/IniFile.h"
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

AnsiString LongMessage()
{
    AnsiString Text;
    while (Text.size() < 10000)
        Text += "Hej med dig, vi ses i m\xF8rgen kl. 10 ved \xE5" "en.\r\n";
    return Text.left(10000);
}

QList<AnsiString> Recipients(int Count)
{
    QList<AnsiString> Entries;
    Entries.reserve(Count);
    for (int I = 0; I < Count; ++I) {
        const AnsiString Number = AnsiString::number(20000000 + I);
        // Two in three ticked persons, the rest typed numbers with blanks.
        Entries << (I % 3 ? Number + " > Fornavn Efternavnsen" : "+45 " + Number.left(4) + " " + Number.mid(4));
    }
    return Entries;
}

void BM_KeystrokeFigures(benchmark::State& State)
{
    const AnsiString Text = LongMessage();
    for (auto _ : State) {
        const int CharCount = int(Text.size());
        TMessageFigures F = MessageFigures(CharCount, 9000, 1000, 2900, 15000);
        benchmark::DoNotOptimize(F);
    }
}
BENCHMARK(BM_KeystrokeFigures);

void BM_KeystrokeFiguresFromWidgetText(benchmark::State& State)
{
    const QString Widget = AnsiToQString(LongMessage());
    for (auto _ : State) {
        const AnsiString Text = QStringToAnsi(Widget);
        TMessageFigures F = MessageFigures(int(Text.size()), 9000, 1000, 2900, 15000);
        benchmark::DoNotOptimize(F);
    }
}
BENCHMARK(BM_KeystrokeFiguresFromWidgetText)->Unit(benchmark::kMicrosecond);

void BM_BuildSendBody(benchmark::State& State)
{
    TSendInput Input;
    Input.FromNumber = "12345678";
    Input.Text = "Hej \xE6\xF8\xE5\r\nSes <&> i morgen";
    Input.Entries = Recipients(int(State.range(0)));
    for (auto _ : State) {
        AnsiString Body = BuildSendBody(Input);
        benchmark::DoNotOptimize(Body);
    }
}
BENCHMARK(BM_BuildSendBody)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_LoadStdMessages(benchmark::State& State)
{
    QTemporaryDir Dir;
    const QString FileName = Dir.filePath("StdTekster.ini");
    {
        // 600 messages of two or three lines each, about 80 characters.
        QByteArray File;
        for (int I = 0; I < 600; ++I) {
            const QList<AnsiString> Lines = { "Hej, her er besked nummer " + AnsiString::number(I),
                "Venlig hilsen", I % 2 ? "Pelko" : "" };
            File += "[Besked " + AnsiString::number(I) + "]\r\nTekst="
                + DelimitedText(Lines, StdTextDelimiter, StdTextQuote) + "\r\n";
        }
        QFile F(FileName);
        if (!F.open(QIODevice::WriteOnly) || F.write(File) != File.size()) {
            State.SkipWithError("cannot write the file");
            return;
        }
    }
    TIniFile Ini(FileName);
    TStdMessages Store(Ini);
    qsizetype Count = 0;
    for (auto _ : State) {
        const QList<AnsiString> Names = Store.Names();
        for (const AnsiString& Name : Names) {
            QList<AnsiString> Lines = Store.Lines(Name);
            benchmark::DoNotOptimize(Lines);
        }
        Count = Names.size();
    }
    State.counters["messages"] = double(Count);
}
BENCHMARK(BM_LoadStdMessages)->Unit(benchmark::kMillisecond);

void BM_LoadStdMessageNames(benchmark::State& State)
{
    QTemporaryDir Dir;
    const QString FileName = Dir.filePath("StdTekster.ini");
    TIniFile Ini(FileName);
    TStdMessages Store(Ini);
    for (int I = 0; I < 600; ++I)
        Store.Save("", "Besked " + AnsiString::number(I), { "Hej, her er besked nummer " + AnsiString::number(I), "Venlig hilsen" });
    for (auto _ : State) {
        QList<AnsiString> Names = Store.Names();
        benchmark::DoNotOptimize(Names);
    }
}
BENCHMARK(BM_LoadStdMessageNames)->Unit(benchmark::kMicrosecond);

// 10,000 recipients: 9,000 ticked persons of varied names, 1,000 typed.
struct TPersonalRig {
    TAddressBook Book;
    TRecipients Recipients;
    QList<TRecipientFields> Fields;
    AnsiString Text;

    TPersonalRig()
    {
        static const char* const First[] = { "Hans", "Anne Marie", "S\xF8ren", "", "Poul", "Mette", "Lars Ole" };
        static const char* const Last[] = { "Petersen", "Hansen", "\xC6rb\xF8", "Andersen", "", "Berg" };
        QByteArray File = "Nummer;Fornavn;Efternavn;Gruppe\r\n";
        for (int I = 0; I < 9000; ++I)
            File += AnsiString::number(30000000 + I) + ';' + First[I % 7] + ';' + Last[I % 6] + ";Gruppe "
                + AnsiString::number(I % 20) + "\r\n";
        Book.LoadFileText(File);
        for (int G = 0; G < Book.GroupCount(); ++G)
            Book.ToggleNodeCheck(Book.Group(G));
        AnsiString Typed;
        for (int I = 0; I < 1000; ++I)
            Typed += (I % 4 ? AnsiString::number(20000000 + I) : "+46 70 " + AnsiString::number(1000000 + I)) + ",";
        Recipients = BuildRecipients(Typed, Book);
        Fields = RecipientFields(Recipients);
        Text = "Hej {fornavn} {Efternavn}, {{vigtigt}}: husk m\xF8" "det p\xE5 torsdag kl. 10 i salen. ";
        while (Text.size() < 280)
            Text += "Vi ses, {fornavn}. ";
        Text = Text.left(280) + " Svar til {nummer}";
    }
};

void BM_PersonalFields(benchmark::State& State)
{
    const TPersonalRig Rig;
    for (auto _ : State) {
        QList<TRecipientFields> Fields = RecipientFields(Rig.Recipients);
        benchmark::DoNotOptimize(Fields);
    }
    State.counters["recipients"] = double(Rig.Fields.size());
}
BENCHMARK(BM_PersonalFields)->Unit(benchmark::kMicrosecond);

void BM_PersonalKeystrokeFigures(benchmark::State& State)
{
    const TPersonalRig Rig;
    for (auto _ : State) {
        const TPersonalText Text(Rig.Text);
        TPersonalFigures F = PersonalFigures(Text, Rig.Fields, 2900, 15000);
        benchmark::DoNotOptimize(F);
    }
    State.counters["recipients"] = double(Rig.Fields.size());
    State.counters["chars"] = double(Rig.Text.size());
}
BENCHMARK(BM_PersonalKeystrokeFigures)->Unit(benchmark::kMicrosecond);

void BM_PersonalSends(benchmark::State& State)
{
    const TPersonalRig Rig;
    TSendInput Send;
    Send.FromNumber = "12345678";
    qsizetype Groups = 0;
    for (auto _ : State) {
        const TPersonalText Text(Rig.Text);
        QList<TMissingField> Missing = MissingFields(Text, Rig.Fields);
        QList<TSendInput> Sends = PersonalSends(Send, Text, Rig.Fields);
        Groups = Sends.size();
        benchmark::DoNotOptimize(Missing);
        benchmark::DoNotOptimize(Sends);
    }
    State.counters["requests"] = double(Groups);
}
BENCHMARK(BM_PersonalSends)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
