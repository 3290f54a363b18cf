// The address book's tree model: after a change of the book it tells the
// views exactly which rows went, came, moved or changed, so that a view
// keeps what the user expanded, selected and scrolled to.
#include "addressbook/AddressBook.h"
#include "addressbook/PersonTreeModel.h"
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QScrollBar>
#include <QTreeView>
#include <QtTest>
#include <functional>

namespace {

const QByteArray Header = "Nummer;Fornavn;Efternavn;Gruppe\r\n";

// Groups Arbejde (Finn), Familie (Anne, Bo, Carl) and Venner (Dan, Eva).
QByteArray SmallBook()
{
    return Header + "1;Anne;;Familie\r\n2;Bo;;Familie\r\n3;Carl;;Familie\r\n4;Dan;;Venner\r\n5;Eva;;Venner\r\n"
                    "6;Finn;;Arbejde\r\n";
}

TTreeNode* Find(const TAddressBook& Book, const AnsiString& Caption)
{
    TTreeNode* Found = nullptr;
    Book.ForEachNode([&](const TTreeNode* N) {
        if (N->Caption() == Caption) Found = const_cast<TTreeNode*>(N);
    });
    if (!Found) qFatal("no node %s", Caption.constData());
    return Found;
}

// The tree as the model shows it, one line per row, persons indented; and
// the same of the book. Equal after every change, or a view shows something
// else than the book holds.
QStringList ModelShape(const TPersonTreeModel& Model)
{
    QStringList Lines;
    for (int G = 0; G < Model.rowCount(); ++G) {
        const QModelIndex Group = Model.index(G, 0);
        Lines << Group.data().toString();
        for (int P = 0; P < Model.rowCount(Group); ++P) Lines << "  " + Model.index(P, 0, Group).data().toString();
    }
    return Lines;
}

QStringList BookShape(const TAddressBook& Book)
{
    QStringList Lines;
    Book.ForEachNode([&](const TTreeNode* N) {
        Lines << (N->Level() ? QStringLiteral("  ") : QString()) + AnsiToQString(N->Caption());
    });
    return Lines;
}

// What the views were told, one line a signal: "+Familie 1-1" rows
// inserted below Familie, "-/ 2-2" top-level rows removed, "~/" a new
// order of the top level, "*Venner 0-1" rows changed, "reset".
class TSignalLog {
public:
    explicit TSignalLog(const TPersonTreeModel& Model)
    {
        const auto Where = [&Model](const QModelIndex& Parent) {
            return Parent.isValid() ? Model.data(Parent, Qt::DisplayRole).toString() : QStringLiteral("/");
        };
        const auto Rows = [this, Where](const char* Sign) {
            return [this, Where, Sign](const QModelIndex& Parent, int First, int Last) {
                FLines << QStringLiteral("%1%2 %3-%4").arg(QLatin1String(Sign), Where(Parent)).arg(First).arg(Last);
            };
        };
        QObject::connect(&Model, &QAbstractItemModel::rowsInserted, &FContext, Rows("+"));
        QObject::connect(&Model, &QAbstractItemModel::rowsRemoved, &FContext, Rows("-"));
        QObject::connect(&Model, &QAbstractItemModel::rowsMoved, &FContext,
                         [this](const QModelIndex&, int, int, const QModelIndex&, int) { FLines << "moved"; });
        QObject::connect(&Model, &QAbstractItemModel::layoutChanged, &FContext,
                         [this, Where](const QList<QPersistentModelIndex>& Parents) {
                             QStringList Names;
                             for (const QPersistentModelIndex& P : Parents) Names << Where(P);
                             FLines << "~" + (Names.isEmpty() ? QStringLiteral("/") : Names.join(','));
                         });
        QObject::connect(&Model, &QAbstractItemModel::dataChanged, &FContext,
                         [this, Where](const QModelIndex& From, const QModelIndex& To) {
                             FLines << QStringLiteral("*%1 %2-%3").arg(Where(From.parent())).arg(From.row()).arg(To.row());
                         });
        QObject::connect(&Model, &QAbstractItemModel::modelReset, &FContext, [this] { FLines << "reset"; });
    }
    QStringList Take() { return std::exchange(FLines, {}); }

private:
    QObject FContext;
    QStringList FLines;
};

using TChange = std::function<void(TAddressBook&)>;

} // namespace

Q_DECLARE_METATYPE(TChange)

class TestPersonTreeModel : public QObject {
    Q_OBJECT
private slots:
    void TellsWhatChanged_data();
    void TellsWhatChanged();
    void ScatteredImportReplacesTheGroupsRows();
    void ViewKeepsExpansionSelectionAndPlace();
    void IndexOfFollowsMovesAndFindsNoRemovedNode();
    void ResetReadsTheBookAnew();
};

void TestPersonTreeModel::TellsWhatChanged_data()
{
    QTest::addColumn<TChange>("Change");
    QTest::addColumn<QStringList>("Told");
    const auto Add = [](const char* Group, const char* First, const char* Number) {
        return [=](TAddressBook& B) { B.AddPerson(Group, First, "", Number); };
    };
    QTest::newRow("nothing changed") << TChange([](TAddressBook&) {}) << QStringList();
    QTest::newRow("person added to a group") << TChange(Add("Familie", "Bent", "7")) << QStringList{"+Familie 1-1"};
    QTest::newRow("person added in a new group, sorted in")
        << TChange([](TAddressBook& B) {
               B.AddPerson("Klub", "Gert", "", "8");
               B.SortAll();
           })
        << QStringList{"+/ 2-2"};
    QTest::newRow("person deleted")
        << TChange([](TAddressBook& B) { B.DeleteNode(Find(B, "Bo - 2")); }) << QStringList{"-Familie 1-1"};
    QTest::newRow("last two persons of a group deleted")
        << TChange([](TAddressBook& B) {
               B.DeleteNode(Find(B, "Dan - 4"));
               B.DeleteNode(Find(B, "Eva - 5"));
           })
        << QStringList{"-Venner 0-1"};
    QTest::newRow("group deleted with its persons")
        << TChange([](TAddressBook& B) { B.DeleteNode(Find(B, "Venner")); }) << QStringList{"-/ 2-2"};
    QTest::newRow("first and last group deleted")
        << TChange([](TAddressBook& B) {
               B.DeleteNode(Find(B, "Arbejde"));
               B.DeleteNode(Find(B, "Venner"));
           })
        << QStringList{"-/ 2-2", "-/ 0-0"};
    // A renamed group takes its place in the order: the rows move along
    // with their indexes, and the caption is told as changed.
    QTest::newRow("group renamed, moving to the end")
        << TChange([](TAddressBook& B) { B.SetGroupCaption(Find(B, "Arbejde"), "Zoo"); })
        << QStringList{"~/", "*/ 2-2"};
    QTest::newRow("group renamed in place")
        << TChange([](TAddressBook& B) { B.SetGroupCaption(Find(B, "Familie"), "Familien"); })
        << QStringList{"*/ 1-1"};
    // An edited person is a new node, in its group's order.
    QTest::newRow("person edited")
        << TChange([](TAddressBook& B) {
               B.DeleteNode(Find(B, "Bo - 2"));
               B.AddPerson("Familie", "Bo", "Bak", "2");
           })
        << QStringList{"-Familie 1-1", "+Familie 1-1"};
    QTest::newRow("person edited into another group")
        << TChange([](TAddressBook& B) {
               B.DeleteNode(Find(B, "Dan - 4"));
               B.AddPerson("Familie", "Dan", "", "4");
           })
        << QStringList{"+Familie 3-3", "-Venner 0-0"};
    QTest::newRow("person's caption changed in place, re-sorting the group")
        << TChange([](TAddressBook& B) {
               UpdatePersonCaption(*static_cast<TPersonTreeNode*>(Find(B, "Anne - 1")), "Dorte", "", "1");
           })
        << QStringList{"~Familie", "*Familie 2-2"};
    // An import joins its persons to a group in one merge: each run of
    // them between the persons there is told where it lands.
    QTest::newRow("import into a group")
        << TChange([](TAddressBook& B) {
               TPersonBatch Batch;
               Batch.Add("Ida", "", "9");
               Batch.Add("Aase", "", "10");
               Batch.Add("Bodil", "", "11");
               B.AddBatch("Familie", Batch);
           })
        << QStringList{"+Familie 0-0", "+Familie 3-3", "+Familie 5-5"};
    QTest::newRow("import into a new group")
        << TChange([](TAddressBook& B) {
               TPersonBatch Batch;
               Batch.Add("Ida", "", "9");
               Batch.Add("Aase", "", "10");
               B.AddBatch("Import", Batch);
               B.SortAll();
           })
        << QStringList{"+/ 2-2"};
    QTest::newRow("everything gone")
        << TChange([](TAddressBook& B) { B.Clear(); }) << QStringList{"-/ 0-2"};
    // Check states are told by the page itself (StatesChanged), never by
    // a look at the structure.
    QTest::newRow("group ticked") << TChange([](TAddressBook& B) { B.ToggleNodeCheck(Find(B, "Familie")); })
                                  << QStringList();
}

void TestPersonTreeModel::TellsWhatChanged()
{
    QFETCH(TChange, Change);
    QFETCH(QStringList, Told);
    TAddressBook Book;
    Book.LoadFileText(SmallBook());
    TPersonTreeModel Model(Book);
    QAbstractItemModelTester Tester(&Model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Persistent indexes on every row, as a view holds them for expanded
    // and selected rows: the tester checks that each one follows its row.
    QList<QPersistentModelIndex> Held;
    for (int G = 0; G < Model.rowCount(); ++G) {
        const QModelIndex Group = Model.index(G, 0);
        Held << Group;
        for (int P = 0; P < Model.rowCount(Group); ++P) Held << Model.index(P, 0, Group);
    }
    struct THeld {
        QPersistentModelIndex Index;
        const TTreeNode* Node;
        quint64 Serial;
    };
    QList<THeld> Expected;
    for (const QPersistentModelIndex& I : Held) Expected.append({I, Model.Node(I), Model.Node(I)->Serial()});
    TSignalLog Log(Model);

    Change(Book);
    Model.Sync();

    QCOMPARE(Log.Take(), Told);
    QCOMPARE(ModelShape(Model), BookShape(Book));
    // A held row whose node is still there shows that node, under its own
    // group, wherever it moved; the row of a node that went is no longer
    // valid.
    QSet<quint64> Serials;
    Book.ForEachNode([&](const TTreeNode* N) { Serials.insert(N->Serial()); });
    for (const THeld& H : Expected) {
        QCOMPARE(H.Index.isValid(), Serials.contains(H.Serial));
        if (!H.Index.isValid()) continue;
        QCOMPARE(Model.Node(H.Index), H.Node);
        QCOMPARE(Model.IndexOf(H.Node), QModelIndex(H.Index));
        QCOMPARE(Model.Node(H.Index.parent()), H.Node->Parent());
        QCOMPARE(H.Index.data().toString(), AnsiToQString(H.Node->Caption()));
    }
    // A second look finds nothing more to tell.
    Model.Sync();
    QCOMPARE(Log.Take(), QStringList());
}

void TestPersonTreeModel::ScatteredImportReplacesTheGroupsRows()
{
    // 200 persons, and an import of 200 more whose names fall between
    // theirs: told as the group's rows replaced, not as 200 insertions.
    QByteArray File = Header;
    for (int I = 0; I < 200; ++I) File += QByteArray::number(1000 + I) + ";P" + QByteArray::number(1000 + 2 * I) + ";;G\r\n";
    TAddressBook Book;
    Book.LoadFileText(File + "1;Anne;;Andre\r\n");
    TPersonTreeModel Model(Book);
    QAbstractItemModelTester Tester(&Model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QPersistentModelIndex Other = Model.index(0, 0, Model.index(0, 0));
    TSignalLog Log(Model);
    TPersonBatch Batch;
    for (int I = 0; I < 200; ++I) Batch.Add("P" + QByteArray::number(1001 + 2 * I), "", QByteArray::number(5000 + I));
    QCOMPARE(Book.AddBatch("G", Batch), 200);
    Model.Sync();
    QCOMPARE(Log.Take(), (QStringList{"-G 0-199", "+G 0-399"}));
    QCOMPARE(ModelShape(Model), BookShape(Book));
    // The other group is not touched.
    QVERIFY(Other.isValid());
    QCOMPARE(Other.data().toString(), QStringLiteral("Anne - 1"));
}

void TestPersonTreeModel::ViewKeepsExpansionSelectionAndPlace()
{
    // Enough persons for the view to scroll.
    QByteArray File = SmallBook();
    for (int I = 0; I < 60; ++I) File += QByteArray::number(100 + I) + ";Per" + QByteArray::number(100 + I) + ";;Venner\r\n";
    TAddressBook Book;
    Book.LoadFileText(File);
    TPersonTreeModel Model(Book);
    QTreeView View;
    View.setModel(&Model);
    View.resize(200, 150);
    View.show();
    View.expandAll();
    View.collapse(Model.IndexOf(Find(Book, "Arbejde")));
    View.setCurrentIndex(Model.IndexOf(Find(Book, "Per130 - 130")));
    View.scrollTo(View.currentIndex(), QAbstractItemView::PositionAtTop);
    QCoreApplication::processEvents();
    const int Top = View.verticalScrollBar()->value();
    QVERIFY(Top > 0);
    const auto Expanded = [&](const char* Group) { return View.isExpanded(Model.IndexOf(Find(Book, Group))); };
    const auto Selected = [&] {
        const QModelIndexList S = View.selectionModel()->selectedIndexes();
        return S.size() == 1 ? S.first().data().toString() : QString::number(S.size()) + " selected";
    };

    // Below what shows: the view stays where it was.
    Book.AddPerson("Venner", "Zack", "", "999");
    Model.Sync();
    QCoreApplication::processEvents();
    QCOMPARE(View.verticalScrollBar()->value(), Top);
    // Renamed groups move, open or closed as they were; the selection stays.
    Book.SetGroupCaption(Find(Book, "Arbejde"), "Zoo");
    Book.SetGroupCaption(Find(Book, "Venner"), "Bekendte");
    Book.DeleteNode(Find(Book, "Bo - 2"));
    Model.Sync();
    QCoreApplication::processEvents();
    QVERIFY(!Expanded("Zoo"));
    QVERIFY(Expanded("Bekendte"));
    QVERIFY(Expanded("Familie"));
    QCOMPARE(Selected(), QStringLiteral("Per130 - 130"));
    QCOMPARE(Model.Node(View.currentIndex()), Find(Book, "Per130 - 130"));
    // The selected person goes: whatever the view selects then is a node
    // the book holds, and the groups stay as they were.
    Book.DeleteNode(Find(Book, "Per130 - 130"));
    Model.Sync();
    for (const QModelIndex& I : View.selectionModel()->selectedIndexes()) {
        QVERIFY(Model.Node(I));
        QCOMPARE(Model.IndexOf(Model.Node(I)), I);
    }
    QVERIFY(Expanded("Bekendte"));
    QVERIFY(!Expanded("Zoo"));
}

void TestPersonTreeModel::IndexOfFollowsMovesAndFindsNoRemovedNode()
{
    TAddressBook Book;
    Book.LoadFileText(SmallBook());
    TPersonTreeModel Model(Book);
    TTreeNode* Carl = Find(Book, "Carl - 3");
    const QPersistentModelIndex Held = Model.IndexOf(Carl);
    Book.SetGroupCaption(Find(Book, "Familie"), "AAA");
    Model.Sync();
    QCOMPARE(Model.IndexOf(Find(Book, "AAA")).row(), 0);
    QCOMPARE(QModelIndex(Held), Model.IndexOf(Carl));
    QCOMPARE(Model.Node(Held), Carl);
    QCOMPARE(Model.Node(Held.parent()), Find(Book, "AAA"));
    // A node the model no longer shows has no index, and an index from
    // another model names no node.
    TAddressBook Other;
    TPersonTreeNode* Stranger = Other.AddPerson("Familie", "Carl", "", "3");
    QVERIFY(!Model.IndexOf(Stranger).isValid());
    QVERIFY(!Model.IndexOf(Stranger->Parent()).isValid());
    TPersonTreeModel OtherModel(Other);
    QCOMPARE(Model.Node(OtherModel.IndexOf(Stranger)), nullptr);
}

void TestPersonTreeModel::ResetReadsTheBookAnew()
{
    TAddressBook Book;
    Book.LoadFileText(SmallBook());
    TPersonTreeModel Model(Book);
    QAbstractItemModelTester Tester(&Model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    TSignalLog Log(Model);
    Book.Clear();
    Book.LoadFileText(Header + "9;Ulla;;Nye\r\n");
    Model.Reset();
    QCOMPARE(Log.Take(), QStringList{"reset"});
    QCOMPARE(ModelShape(Model), (QStringList{"Nye", "  Ulla - 9"}));
}

QTEST_MAIN(TestPersonTreeModel)
#include "tst_PersonTreeModel.moc"
