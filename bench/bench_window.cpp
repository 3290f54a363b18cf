// The window's share of the address book and the composer, each beside the
// floor it is measured against: 10,000 persons in 100 groups.
#include "support/MainWindow.h"
#include "support/DeadEndpoint.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDir.h"
#include "addressbook/PersonTreeModel.h"
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <limits>

namespace {
QByteArray PersonFile(int Persons, int Groups)
{
    QByteArray F = "Nummer;Fornavn;Efternavn;Gruppe\r\n";
    for (int I = 0; I < Persons; ++I)
        F += QByteArray::number(20000000 + I * 7919 % 10000000) + ";Fornavn" + QByteArray::number(I * 31 % 997)
            + ";Efternavn" + QByteArray::number(I) + ";Gruppe " + QByteArray::number(I % Groups) + "\r\n";
    return F;
}

struct TWindow {
    TTestDir Dir;
    TScriptedPrompter P;
    std::unique_ptr<TMainForm> F;
    explicit TWindow(const QByteArray& Persons = {}, const QByteArray& StdTexts = {})
    {
        if (!Persons.isEmpty()) Dir.Write("Personer.txt", Persons);
        if (!StdTexts.isEmpty()) Dir.Write("StdTekster.ini", StdTexts);
        F = std::make_unique<TMainForm>(Dir.Path(), P, DeadEndpoint());
        F->show();
        QCoreApplication::processEvents();
    }
};

// Floor: a plain QTreeWidget receiving the same 10,100 items unsorted,
// expanded and painted.
void BM_TreeWidgetFloor(benchmark::State& State)
{
    TWindow W;
    QStringList Groups, Persons;
    for (int I = 0; I < 100; ++I) Groups << "Gruppe " + QString::number(I);
    for (int I = 0; I < 10000; ++I) Persons << "Fornavn Efternavn" + QString::number(I) + " - 2000" + QString::number(I);
    // Found once, outside what is timed.
    auto* TabSheetSMS = Controls(W.F).Shell.TabSheetSMS;
    auto* TreeViewPersoner = Controls(W.F).AddressBook.TreeViewPersoner;
    for (auto _ : State) {
        QTreeWidget Tree(TabSheetSMS);
        Tree.setGeometry(TreeViewPersoner->geometry());
        Tree.setHeaderHidden(true);
        Tree.setUniformRowHeights(true);
        Tree.show();
        QList<QTreeWidgetItem*> Top;
        for (int G = 0; G < 100; ++G) {
            auto* Group = new QTreeWidgetItem(QStringList{Groups[G]});
            for (int P = G; P < 10000; P += 100) {
                auto* Item = new QTreeWidgetItem(QStringList{Persons[P]});
                Item->setCheckState(0, Qt::Unchecked);
                Group->addChild(Item);
            }
            Group->setCheckState(0, Qt::Unchecked);
            Top << Group;
        }
        Tree.addTopLevelItems(Top);
        Tree.expandAll();
        Tree.repaint();
    }
}
BENCHMARK(BM_TreeWidgetFloor)->Unit(benchmark::kMillisecond);

// The loaded model into the shown tree: reset, expand, paint.
void BM_ModelIntoTree(benchmark::State& State)
{
    TWindow W(PersonFile(10000, 100));
    // Found once, outside what is timed.
    auto* TreeViewPersoner = Controls(W.F).AddressBook.TreeViewPersoner;
    auto* Model = static_cast<TPersonTreeModel*>(TreeViewPersoner->model());
    const TAddressBook& Book = W.F->AddressBook().AddressBook();
    for (auto _ : State) {
        Model->Reset();
        for (int G = 0; G < Book.GroupCount(); ++G) TreeViewPersoner->expand(Model->IndexOf(Book.Group(G)));
        TreeViewPersoner->repaint();
    }
}
BENCHMARK(BM_ModelIntoTree)->Unit(benchmark::kMillisecond);

// One person added to the shown tree of 10,000 (not saved): the rows told,
// the new one selected and scrolled to, the tree painted.
void BM_AddPersonIntoShownTree(benchmark::State& State)
{
    TWindow W(PersonFile(10000, 100));
    auto* TreeViewPersoner = Controls(W.F).AddressBook.TreeViewPersoner;
    int N = 0;
    for (auto _ : State) {
        W.F->AddressBook().AddPerson("Gruppe " + QByteArray::number(N % 100), "Ny", QByteArray::number(N), "30000000",
                                     false);
        ++N;
        TreeViewPersoner->repaint();
    }
}
BENCHMARK(BM_AddPersonIntoShownTree)->Unit(benchmark::kMillisecond);

// Window creation with the address book, against creation without one.
void BM_CreateWindow(benchmark::State& State)
{
    TTestDir Dir;
    if (State.range(0)) Dir.Write("Personer.txt", PersonFile(10000, 100));
    TScriptedPrompter P;
    for (auto _ : State) {
        auto F = std::make_unique<TMainForm>(Dir.Path(), P, DeadEndpoint());
        F->show();
        QCoreApplication::processEvents();
        State.PauseTiming();
        F.reset();
        State.ResumeTiming();
    }
}
BENCHMARK(BM_CreateWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// RefreshRecipients through the window, every person ticked.
void BM_RefreshAllTicked(benchmark::State& State)
{
    TWindow W(PersonFile(10000, 100));
    for (int G = 0; G < W.F->AddressBook().AddressBook().GroupCount(); ++G) W.F->AddressBook().ToggleNodeCheck(W.F->AddressBook().AddressBook().Group(G));
    // Found once, outside what is timed.
    auto* ListBoxTilNummer = Controls(W.F).Composer.ListBoxTilNummer;
    for (auto _ : State) {
        W.F->AddressBook().RefreshRecipients();
        ListBoxTilNummer->repaint();
    }
    State.counters["entries"] = double(W.F->AddressBook().RecipientEntries().size());
}
BENCHMARK(BM_RefreshAllTicked)->Unit(benchmark::kMicrosecond);

// Ticking (and unticking) a group of 1,000 persons, recipients included.
void BM_TickGroupOf1000(benchmark::State& State)
{
    TWindow W(PersonFile(10000, 10));
    TTreeNode* Group = W.F->AddressBook().AddressBook().Group(0);
    // Found once, outside what is timed.
    auto* ListBoxTilNummer = Controls(W.F).Composer.ListBoxTilNummer;
    auto* TreeViewPersoner = Controls(W.F).AddressBook.TreeViewPersoner;
    for (auto _ : State) {
        W.F->AddressBook().ToggleNodeCheck(Group);
        TreeViewPersoner->repaint();
        ListBoxTilNummer->repaint();
    }
}
BENCHMARK(BM_TickGroupOf1000)->Unit(benchmark::kMillisecond);

// One keystroke in a 10,000-character message with 10,000 recipients.
void BM_Keystroke(benchmark::State& State)
{
    TWindow W(PersonFile(10000, 100));
    for (int G = 0; G < W.F->AddressBook().AddressBook().GroupCount(); ++G) W.F->AddressBook().ToggleNodeCheck(W.F->AddressBook().AddressBook().Group(G));
    Controls(W.F).Composer.MemoBeskedTekst->setPlainText(QString(9999, 'x'));
    for (auto _ : State) W.F->Composer().MemoBeskedTekstChange();
    State.counters["chars"] = W.F->Composer().CharCount();
}
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMicrosecond);

// 10,000 numbers of 8 digits, comma-separated: 89,999 characters, as a user
// pastes them from a spreadsheet column.
QString TenThousandNumbers()
{
    QStringList Numbers;
    for (int I = 0; I < 10000; ++I) Numbers << QString::number(20000000 + I);
    return Numbers.join(QLatin1Char(','));
}

// Pasting 10,000 numbers into "Indtast ekstra numre": from the paste to the
// field and the recipient list drawn again. Floor: the same text put into a
// bare QLineEdit and drawn.
void BM_PasteTenThousandNumbers(benchmark::State& State)
{
    TWindow W;
    QLineEdit* Edit = Controls(W.F).Composer.EditEkstraNumre;
    QGuiApplication::clipboard()->setText(TenThousandNumbers());
    Edit->setFocus();
    // Found once, outside what is timed.
    auto* ListBoxTilNummer = Controls(W.F).Composer.ListBoxTilNummer;
    for (auto _ : State) {
        State.PauseTiming();
        Edit->clear();
        QCoreApplication::processEvents();
        State.ResumeTiming();
        QTest::keyClick(Edit, Qt::Key_V, Qt::ControlModifier);
        // The list's delayed layout and any posted work run too.
        QCoreApplication::processEvents();
        Edit->repaint();
        ListBoxTilNummer->repaint();
    }
    State.counters["chars"] = double(Edit->text().size());
    State.counters["entries"] = double(W.F->AddressBook().RecipientEntries().size());
}
BENCHMARK(BM_PasteTenThousandNumbers)->Unit(benchmark::kMillisecond);

void BM_PasteFloorBareLineEdit(benchmark::State& State)
{
    TWindow W;
    QLineEdit Edit(Controls(W.F).Shell.TabSheetSMS);
    Edit.setGeometry(Controls(W.F).Composer.EditEkstraNumre->geometry());
    Edit.setMaxLength(std::numeric_limits<int>::max());
    Edit.show();
    QGuiApplication::clipboard()->setText(TenThousandNumbers());
    Edit.setFocus();
    for (auto _ : State) {
        State.PauseTiming();
        Edit.clear();
        QCoreApplication::processEvents();
        State.ResumeTiming();
        QTest::keyClick(&Edit, Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::processEvents();
        Edit.repaint();
    }
    State.counters["chars"] = double(Edit.text().size());
}
BENCHMARK(BM_PasteFloorBareLineEdit)->Unit(benchmark::kMillisecond);

// One more digit typed at the end of those 10,000 numbers, and taken back:
// two keystrokes, each rebuilding the recipient list.
void BM_KeystrokesAfterTenThousandNumbers(benchmark::State& State)
{
    TWindow W;
    QLineEdit* Edit = Controls(W.F).Composer.EditEkstraNumre;
    Edit->setText(TenThousandNumbers() + QLatin1Char(','));
    Edit->setFocus();
    Edit->end(false);
    // Found once, outside what is timed.
    auto* ListBoxTilNummer = Controls(W.F).Composer.ListBoxTilNummer;
    for (auto _ : State) {
        for (const Qt::Key Key : {Qt::Key_5, Qt::Key_Backspace}) {
            QTest::keyClick(Edit, Key);
            QCoreApplication::processEvents();
            Edit->repaint();
            ListBoxTilNummer->repaint();
        }
    }
    State.counters["entries"] = double(W.F->AddressBook().RecipientEntries().size());
}
BENCHMARK(BM_KeystrokesAfterTenThousandNumbers)->Unit(benchmark::kMillisecond);

// One character typed into a message of 10,000 characters (the memo's
// code page guard and the figures), and taken back.
void BM_TypeIntoLongMessage(benchmark::State& State)
{
    TWindow W;
    QPlainTextEdit* Memo = Controls(W.F).Composer.MemoBeskedTekst;
    Memo->setPlainText(QString(9999, 'x'));
    Memo->setFocus();
    Memo->moveCursor(QTextCursor::End);
    for (auto _ : State) {
        QTest::keyClick(Memo, Qt::Key_A);
        QTest::keyClick(Memo, Qt::Key_Backspace);
    }
    State.counters["chars"] = W.F->Composer().CharCount();
}
BENCHMARK(BM_TypeIntoLongMessage)->Unit(benchmark::kMicrosecond);

// 600 standard messages into both lists.
void BM_LoadStandardMessages(benchmark::State& State)
{
    QByteArray Ini;
    for (int I = 0; I < 600; ++I)
        Ini += "[Besked " + QByteArray::number(I) + "]\r\nTekst=\xA4Hej med dig\xA4,nummer," + QByteArray::number(I) + "\r\n";
    TWindow W({}, Ini);
    // Found once, outside what is timed.
    auto* ListBoxStdBeskrivelse = Controls(W.F).StdMessages.ListBoxStdBeskrivelse;
    for (auto _ : State) W.F->StdMessages().LoadStandardMessageNames();
    State.counters["names"] = ListBoxStdBeskrivelse->count();
}
BENCHMARK(BM_LoadStandardMessages)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
