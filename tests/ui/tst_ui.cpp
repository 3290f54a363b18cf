// The main window as the user gets it: every control the window code and
// the tests reach by name exists once with the class they expect, captions
// are exact, the sheets come in their order, the Tab key walks the controls
// in the order the user expects; and laid out on the screen ctest gives it
// (an ordinary desktop; 1280x900 at 150 %) the window lies on the screen,
// needs no scrolling, and no control is cut off or covers another, at the
// size it opens at and at the smallest size the user may give it.
#include "PvConfig.h"
#include "support/ControlRoom.h"
#include "support/DeadEndpoint.h"
#include "support/MainWindow.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QScrollArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Qt's own helper widgets (a spin box's line edit, a scroll area's viewport,
// the tab bar and its scroll arrows) are not the layout's controls.
bool IsOwnControl(const QWidget* W)
{
    return W && !W->objectName().isEmpty() && !W->objectName().startsWith("qt_") &&
           !qobject_cast<const QTabBar*>(W->parentWidget());
}

// The layout control a focused widget belongs to (a picker's inner line edit
// belongs to the picker).
QString OwnerName(QWidget* W)
{
    while (W && !IsOwnControl(W)) W = W->parentWidget();
    return W ? W->objectName() : QString("<none>");
}

QString Caption(const QWidget* W)
{
    if (auto* L = qobject_cast<const QLabel*>(W)) return L->text();
    if (auto* B = qobject_cast<const QAbstractButton*>(W)) return B->text();
    if (auto* E = qobject_cast<const QLineEdit*>(W)) return E->text();
    if (auto* M = qobject_cast<const QPlainTextEdit*>(W)) return M->toPlainText();
    return QString();
}

QString Describe(const QRect& R)
{
    return QString("%1,%2 %3x%4").arg(R.x()).arg(R.y()).arg(R.width()).arg(R.height());
}

} // namespace

class TTestUi : public QObject {
    Q_OBJECT

    TTestDir FDir;
    TScriptedPrompter FPrompter;
    std::unique_ptr<TMainForm> FMain;

    TMainForm& Window() { return *FMain; }
    TWindowControls C() const { return Controls(*FMain); }
    template <class T> T* Find(const QString& Name)
    {
        T* W = FMain->findChild<T*>(Name);
        if (!W) qFatal("control %s missing or of another class", qPrintable(Name));
        return W;
    }
    // Every control of the sheets, the panels and the window, each sheet
    // shown in turn: where one lies outside its container or covers a
    // sibling, or is smaller than its content needs.
    QStringList LayoutFaults();

private slots:
    void initTestCase();

    void controls_data();
    void controls();
    void sheetLabels_data();
    void sheetLabels();
    void tabSheets();
    void spinRanges_data();
    void spinRanges();
    void readOnlyViews_data();
    void readOnlyViews();
    void editBehaviour();
    void enterStartsNewLine();
    void startStates();
    void panelsAndLinks();
    void noHints();
    void labelsArePlainText();
    void pictures_data();
    void pictures();
    void programPictures();
    void tabOrder_data();
    void tabOrder();
    void opensOnItsScreen();
    void nothingCutOrCovered_data();
    void nothingCutOrCovered();
};

void TTestUi::initTestCase()
{
    FMain = NewWindow(FDir, FPrompter, DeadEndpoint(), QDateTime(QDate(2026, 12, 15), QTime(10, 0, 0)));
    BuildAllPages(*FMain); // the controls are found by name on every tab
    // Started as the first showing starts it, so that what the start shows stays.
    FMain->ApplicationEventsActivate();
    FMain->show();
    QVERIFY(QTest::qWaitForWindowExposed(FMain.get()));
}

void TTestUi::controls_data()
{
    QTest::addColumn<QString>("Name");
    QTest::addColumn<QString>("Class");
    QTest::addColumn<QString>("Text");

    const auto Row = [](const char* Name, const char* Class, const QString& Text = QString()) {
        QTest::newRow(Name) << QString(Name) << QString(Class) << Text;
    };
    Row("PanelStatus", "QFrame");
    Row("LabelStatusCaption", "QLabel", "Status:");
    Row("LabelStatus", "TElidedLabel", "Indtast mobilnummer og adgangskode");
    Row("PanelSaldo", "QLabel", "kr. -,--");
    Row("PageControl1", "QTabWidget");
    Row("StatusBar", "QStatusBar");

    Row("TreeViewPersoner", "QTreeView");
    Row("ComboBoxFraNummer", "QComboBox");
    Row("ListBoxTilNummer", "QListView");
    Row("EditEkstraNumre", "QLineEdit", "");
    Row("CheckSendSenere", "QCheckBox", "Send besked senere");
    Row("SenereDate", "QDateEdit");
    Row("SenereTime", "QTimeEdit");
    Row("ComboBoxStandardBeskeder", "QComboBox");
    Row("MemoBeskedTekst", "QPlainTextEdit", "");
    Row("LabelxTegn", "QLabel", "0 tegn");
    Row("LabelxBeskeder", "QLabel", "0 beskeder");
    Row("LabelPris", "QLabel", "kr -,--"); // the prices come with the logon
    Row("BtnSendSMS", "QPushButton", "&Send SMS");

    Row("ListBoxStdBeskrivelse", "QListWidget");
    Row("EditStdBeskrivelse", "QLineEdit", "");
    Row("MemoStdBeskrivelse", "QPlainTextEdit", "");
    Row("BtnGemStdTekst", "QPushButton", "< &Gem");
    Row("BtnOpretNyStdTekst", "QPushButton", "&Opret ny");
    Row("BtnSletStdTekst", "QPushButton", "Slet valgte");

    Row("MemoSendteBeskeder", "TLogView", "");
    Row("MemoLog", "TLogView", "");

    Row("EditMobilnummer", "QLineEdit", "");
    Row("EditAdgangskode", "QLineEdit", "");
    Row("CheckMobilOgKode", "QCheckBox", "Check mobilnummer og adgangskode ved program start (\"Logon\")");
    Row("CheckBekraeftAfsendelse", "QCheckBox", "Bekræft afsendelse når der skal sendes flere end");
    Row("SpinBekraeftAfsendelse", "TWholeNumberSpin");
    Row("SpinHentSaldo", "TWholeNumberSpin");
    Row("SpinAdvarSaldo", "TWholeNumberSpin");
    Row("CheckStartMedWindows", "QCheckBox", "Start Pelko Vivozav op sammen med skrivebordet");
    Row("CheckSendTilTray", "QCheckBox", "Send Pelko Vivozav til meddelelsesområdet ved opstart");
    Row("BtnGemSetup", "QPushButton", "&Gem");
    Row("BtnAnnullerSetup", "QPushButton", "Annuller");

    Row("LabelVersion", "QLabel", "- - -");
    Row("LabelHjemmeside", "QLabel", PV_MAKER_WEB_HOST);
    Row("LabelEmail", "QLabel", PV_MAKER_MAIL);
    Row("BtnVisVersionsLog", "QPushButton", "Se versions log");

    Row("MemoDebugLog", "TLogView", "");
}

void TTestUi::controls()
{
    QFETCH(QString, Name);
    QFETCH(QString, Class);
    QFETCH(QString, Text);

    const QList<QWidget*> Found = Window().findChildren<QWidget*>(Name);
    QCOMPARE(Found.size(), 1);
    QCOMPARE(QString(Found.first()->metaObject()->className()), Class);
    QCOMPARE(Caption(Found.first()), Text);
}

void TTestUi::sheetLabels_data()
{
    QTest::addColumn<QString>("Sheet");
    QTest::addColumn<QString>("Text");

    const auto Rows = [](const char* Sheet, const QStringList& Texts) {
        for (int I = 0; I < Texts.size(); ++I)
            QTest::addRow("%s %d", Sheet, I + 1) << QString(Sheet) << Texts[I];
    };
    Rows("TabSheetSMS", {"Adressebog", "Check en eller flere personer eller brug træk og slip",
                         "Højre klik i listen for at se menu muligheder", "Fra nummer",
                         "Til nummer - Træk og slip her til", "Indtast ekstra numre, adskil med komma",
                         "Standard beskeder", "Besked tekst"});
    Rows("TabSheetStdBeskeder", {"Beskrivelse", "Tekst"});
    Rows("TabSheetSendteBeskeder", {"Dobbelt klik i listen for at slette"});
    Rows("TabSheetLog", {"Dobbelt klik i listen for at slette"});
    Rows("TabSheetSetup", {"Mobilnummer", "Adgangskode", "beskeder", "Hent saldo for hver antal minutter",
                           "Advar når saldoen er under kr."});
    Rows("TabSheetOm", {"Hjemmeside:", "Mail:",
                        "BEMÆRK: Udvikleren af dette program er ikke ansat ved Pelko og har intet med Pelko "
                        "at gøre bortset fra at være kunde. Send derfor venligst spørgsmål angående dette "
                        "program til udvikleren og ikke til Pelko."});
    Rows("TabSheet1", {"Denne log er kun lavet af hensyn til fejlsøgning da dette program stadig er i beta "
                       "fasen, loggen vil evt. blive fjernet i en senere version.",
                       "BEMÆRK: Dit mobilnummer og adgangskode er blevet fjernet fra denne log så du kan "
                       "uden problemer sende en kopi af loggen hvis det skulle blive nødvendig."});
}

void TTestUi::sheetLabels()
{
    QFETCH(QString, Sheet);
    QFETCH(QString, Text);

    QStringList Texts;
    for (const QLabel* L : Find<QWidget>(Sheet)->findChildren<QLabel*>()) Texts << L->text();
    QVERIFY2(Texts.contains(Text), qPrintable("labels there: " + Texts.join(" | ")));
}

void TTestUi::tabSheets()
{
    const QList<QPair<QString, QString>> Expected = {
        {"TabSheetSMS", "Send SMS"},           {"TabSheetStdBeskeder", "Standard beskeder"},
        {"TabSheetSendteBeskeder", "Afsendte beskeder"}, {"TabSheetSetup", "Opsætning"},
        {"TabSheetLog", "Log"},                {"TabSheetOm", "Om"},
        {"TabSheet1", "Debug log"}};

    QTabWidget* Pages = C().Shell.PageControl1;
    QCOMPARE(Pages->count(), Expected.size());
    for (int I = 0; I < Expected.size(); ++I) {
        QCOMPARE(Pages->widget(I)->objectName(), Expected[I].first);
        QCOMPARE(Pages->tabText(I), Expected[I].second);
    }
    QCOMPARE(Pages->currentWidget(), C().Shell.TabSheetSMS);
}

void TTestUi::spinRanges_data()
{
    QTest::addColumn<QString>("Name");
    QTest::addColumn<int>("Minimum");
    QTest::addColumn<int>("Maximum");
    QTest::addColumn<int>("Value");

    QTest::newRow("confirm above") << "SpinBekraeftAfsendelse" << 0 << 999 << 0;
    QTest::newRow("balance minutes") << "SpinHentSaldo" << 10 << 60 << 10;
    QTest::newRow("low balance") << "SpinAdvarSaldo" << 0 << 99999 << 0;
}

void TTestUi::spinRanges()
{
    QFETCH(QString, Name);
    QFETCH(int, Minimum);
    QFETCH(int, Maximum);
    QFETCH(int, Value);

    const QSpinBox* Spin = Find<QSpinBox>(Name);
    QCOMPARE(Spin->minimum(), Minimum);
    QCOMPARE(Spin->maximum(), Maximum);
    QCOMPARE(Spin->value(), Value);
}

void TTestUi::readOnlyViews_data()
{
    QTest::addColumn<QString>("Name");
    QTest::newRow("sent messages") << "MemoSendteBeskeder";
    QTest::newRow("activity log") << "MemoLog";
    QTest::newRow("debug log") << "MemoDebugLog";
}

void TTestUi::readOnlyViews()
{
    QFETCH(QString, Name);

    // Log lines are long; they scroll sideways instead of wrapping, and both
    // scroll bars stand there from the start, even over an empty log. A log
    // view offers no editing and never wraps (tst_logview shows it scroll
    // sideways).
    const TLogView* View = Find<TLogView>(Name);
    QCOMPARE(View->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(View->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

void TTestUi::editBehaviour()
{
    QCOMPARE(C().Setup.EditAdgangskode->echoMode(), QLineEdit::Password);
    for (const QLineEdit* Edit : {C().Setup.EditMobilnummer, C().Composer.EditEkstraNumre, C().StdMessages.EditStdBeskrivelse})
        QCOMPARE(Edit->echoMode(), QLineEdit::Normal);

    QVERIFY(!C().Composer.MemoBeskedTekst->isReadOnly());
    QCOMPARE(C().Composer.MemoBeskedTekst->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(C().Composer.MemoBeskedTekst->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(C().Composer.MemoBeskedTekst->tabChangesFocus());

    QVERIFY(!C().StdMessages.MemoStdBeskrivelse->isReadOnly());
    QCOMPARE(C().StdMessages.MemoStdBeskrivelse->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(C().StdMessages.MemoStdBeskrivelse->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(C().StdMessages.MemoStdBeskrivelse->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // Sender numbers and standard messages are picked, never typed.
    QVERIFY(!C().Composer.ComboBoxFraNummer->isEditable());
    QVERIFY(!C().Composer.ComboBoxStandardBeskeder->isEditable());

    QVERIFY(C().Composer.SenereDate->calendarPopup());
    QCOMPARE(C().Composer.SenereTime->displayFormat(), QString("HH:mm:ss"));

    QTreeView* Tree = C().AddressBook.TreeViewPersoner;
    QVERIFY(Tree->isHeaderHidden());
    QCOMPARE(Tree->indentation(), 19);
    QCOMPARE(Tree->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(Tree->dragEnabled());

    QVERIFY(C().Composer.ListBoxTilNummer->acceptDrops());
    // A keyboard user reviews who will receive the message: a Tab stop.
    QCOMPARE(C().Composer.ListBoxTilNummer->focusPolicy(), Qt::StrongFocus);
}

void TTestUi::enterStartsNewLine()
{
    C().Shell.PageControl1->setCurrentWidget(C().Shell.TabSheetSMS);
    QPlainTextEdit* Memo = C().Composer.MemoBeskedTekst;
    Memo->setFocus();
    QTest::keyClicks(Memo, "Hej");
    QTest::keyClick(Memo, Qt::Key_Return);
    QTest::keyClicks(Memo, "du");
    QCOMPARE(Memo->toPlainText(), QString("Hej\ndu"));
    QCOMPARE(Window().focusWidget(), Memo);
    Memo->clear();
}

void TTestUi::startStates()
{
    const QStringList Disabled = {"BtnSendSMS", "SenereDate", "SenereTime"};
    for (const QWidget* W : Window().findChildren<QWidget*>()) {
        if (!IsOwnControl(W)) continue;
        QVERIFY2(W->isEnabled() == !Disabled.contains(W->objectName()), qPrintable(W->objectName()));
    }
    QCOMPARE(C().Shell.PageControl1->currentIndex(), 0);
}

void TTestUi::panelsAndLinks()
{
    QVERIFY(C().Shell.PanelStatus->autoFillBackground());
    QCOMPARE(C().Shell.PanelStatus->palette().color(QPalette::Window), QColor(Qt::red));
    QCOMPARE(C().Shell.LabelStatus->palette().color(QPalette::WindowText), QColor(Qt::black));
    QVERIFY(C().Shell.LabelStatus->font().bold());
    QVERIFY(C().Shell.LabelStatusCaption->font().bold());

    QLabel* Saldo = C().Shell.PanelSaldo;
    QVERIFY(Saldo->autoFillBackground());
    QCOMPARE(Saldo->palette().color(QPalette::Window), QColor(0, 255, 0));
    QVERIFY(Saldo->font().bold());
    QCOMPARE(Saldo->alignment(), Qt::AlignCenter);
    QCOMPARE(Saldo->cursor().shape(), Qt::PointingHandCursor);

    for (const QLabel* Figure : {C().Composer.LabelxTegn, C().Composer.LabelxBeskeder, C().Composer.LabelPris})
        QVERIFY2(Figure->font().bold(), qPrintable(Figure->objectName()));

    for (const QLabel* Link : {C().About.LabelHjemmeside, C().About.LabelEmail}) {
        QVERIFY2(Link->font().underline(), qPrintable(Link->objectName()));
        QCOMPARE(Link->palette().color(QPalette::WindowText), QColor(Qt::blue));
        QCOMPARE(Link->cursor().shape(), Qt::PointingHandCursor);
    }
    QVERIFY(C().About.LabelVersion->font().bold());
    QVERIFY(C().About.LabelVersion->alignment() & Qt::AlignHCenter);

    QStatusBar* Bar = C().Shell.StatusBar;
    QCOMPARE(Window().statusBar(), Bar);
    QVERIFY(!Bar->isSizeGripEnabled());
}

void TTestUi::noHints()
{
    // The setup controls' hints are the settings' key names, not help texts;
    // nothing on the window may pop up a tooltip.
    for (const QWidget* W : Window().findChildren<QWidget*>()) {
        QVERIFY2(W->toolTip().isEmpty(), qPrintable(W->objectName()));
        QVERIFY2(W->statusTip().isEmpty(), qPrintable(W->objectName()));
        QVERIFY2(W->whatsThis().isEmpty(), qPrintable(W->objectName()));
    }
    for (int I = 0; I < C().Shell.PageControl1->count(); ++I)
        QVERIFY(C().Shell.PageControl1->tabToolTip(I).isEmpty());
}

void TTestUi::labelsArePlainText()
{
    // Labels show text from the service and from files; none may read it as markup.
    for (const QLabel* L : Window().findChildren<QLabel*>())
        QVERIFY2(L->textFormat() == Qt::PlainText, qPrintable(L->objectName()));
}

void TTestUi::pictures_data()
{
    QTest::addColumn<QString>("Button");
    for (const char* Name : {"BtnSendSMS", "BtnGemStdTekst", "BtnOpretNyStdTekst", "BtnSletStdTekst",
                             "BtnGemSetup", "BtnAnnullerSetup", "BtnVisVersionsLog"})
        QTest::newRow(Name) << QString(Name);
}

void TTestUi::pictures()
{
    QFETCH(QString, Button);

    // A picture missing from the resources gives an icon that draws nothing.
    const QIcon Icon = Find<QPushButton>(Button)->icon();
    QVERIFY(!Icon.pixmap(16, 16).isNull());
}

void TTestUi::programPictures()
{
    QVERIFY(!Window().windowIcon().pixmap(32, 32).isNull());
    const QImage Unticked(":/icons/state_unchecked.png");
    const QImage Ticked(":/icons/state_checked.png");
    QCOMPARE(Unticked.size(), QSize(16, 16));
    QCOMPARE(Ticked.size(), QSize(16, 16));
    QVERIFY(Unticked != Ticked);
    QCOMPARE(QImage(":/icons/app16.png").size(), QSize(16, 16));
    QCOMPARE(QImage(":/icons/app32.png").size(), QSize(32, 32));
}

void TTestUi::tabOrder_data()
{
    QTest::addColumn<QString>("Sheet");
    QTest::addColumn<QStringList>("Order");

    QTest::newRow("Send SMS") << "TabSheetSMS"
                              << QStringList{"TreeViewPersoner", "ComboBoxFraNummer", "ListBoxTilNummer", "EditEkstraNumre",
                                             "CheckSendSenere", "SenereDate", "SenereTime",
                                             "ComboBoxStandardBeskeder", "MemoBeskedTekst", "BtnIndsaetFelt", "BtnSendSMS"};
    QTest::newRow("Opsætning") << "TabSheetSetup"
                               << QStringList{"EditMobilnummer", "EditAdgangskode", "CheckMobilOgKode",
                                              "CheckBekraeftAfsendelse", "SpinBekraeftAfsendelse",
                                              "SpinHentSaldo", "SpinAdvarSaldo", "CheckStartMedWindows",
                                              "CheckSendTilTray", "BtnGemSetup", "BtnAnnullerSetup"};
}

void TTestUi::tabOrder()
{
    QFETCH(QString, Sheet);
    QFETCH(QStringList, Order);

    // The pickers and the send button start disabled and would be skipped for
    // that reason alone; enable them as the program does once they are usable.
    const QList<QWidget*> StartDisabled = {C().Composer.SenereDate, C().Composer.SenereTime, C().Composer.BtnSendSMS};
    for (QWidget* W : StartDisabled) W->setEnabled(true);
    const auto Restore = qScopeGuard([&] {
        for (QWidget* W : StartDisabled) W->setEnabled(false);
    });

    C().Shell.PageControl1->setCurrentWidget(Find<QWidget>(Sheet));
    Find<QWidget>(Order.first())->setFocus(Qt::TabFocusReason);
    QCOMPARE(OwnerName(Window().focusWidget()), Order.first());

    // A date or time picker takes one Tab per section before it lets go, so
    // count the controls visited, not the key presses.
    QStringList Visited = {Order.first()};
    for (int Press = 0; Press < 50 && Visited.size() < Order.size(); ++Press) {
        QTest::keyClick(Window().focusWidget(), Qt::Key_Tab);
        const QString Now = OwnerName(Window().focusWidget());
        if (Now != Visited.last()) Visited << Now;
    }
    QCOMPARE(Visited, Order);
}

void TTestUi::opensOnItsScreen()
{
    const QRect Available = Window().screen()->availableGeometry();
    const QRect Frame = Window().frameGeometry();
    QVERIFY2(Available.contains(Frame), qPrintable(Describe(Frame) + " on " + Describe(Available)));
    // The content fits the window as it is: nothing to scroll.
    QVERIFY(Window().findChildren<QScrollArea*>().isEmpty());
    // At the usual font size and scale, on a screen with room: the size it always had.
    if (Window().logicalDpiY() == 96 && Window().devicePixelRatio() == 1.0 && Available.height() >= 701)
        QCOMPARE(Window().size(), QSize(560, 601));
    // "Send SMS" in sight on the first sheet, whole. (The status texts are
    // shown whole on these screens too: tst_mainform's StatusShownWhole.)
    C().Shell.PageControl1->setCurrentWidget(C().Shell.TabSheetSMS);
    QApplication::processEvents();
    QPushButton* Send = C().Composer.BtnSendSMS;
    QVERIFY(Send->isVisible());
    const QRect Place(Send->mapTo(Window().centralWidget(), QPoint(0, 0)), Send->size());
    QVERIFY2(Window().centralWidget()->rect().contains(Place),
             qPrintable(Describe(Place) + " in " + Describe(Window().centralWidget()->rect())));
    QVERIFY(Send->width() >= Send->sizeHint().width() && Send->height() >= Send->sizeHint().height());
}

void TTestUi::nothingCutOrCovered_data()
{
    QTest::addColumn<bool>("Smallest");
    QTest::newRow("as it opens") << false;
    QTest::newRow("made as small as it goes") << true;
}

void TTestUi::nothingCutOrCovered()
{
    QFETCH(bool, Smallest);
    const QSize Opened = Window().size();
    const auto Restore = qScopeGuard([&] {
        Window().resize(Opened);
        QApplication::processEvents();
    });
    if (Smallest) {
        Window().resize(Window().minimumSize());
        QApplication::processEvents();
    }
    const QStringList Faults = LayoutFaults();
    QVERIFY2(Faults.isEmpty(), qPrintable(QString("window %1x%2:\n").arg(Window().width()).arg(Window().height())
                                          + Faults.join("\n")));
}

QStringList TTestUi::LayoutFaults()
{
    QStringList Faults;
    QWidget* Client = Window().centralWidget();
    QTabWidget* Sheets = C().Shell.PageControl1;
    // All seven tabs show at once, without scroll arrows.
    const QTabBar* Tabs = Sheets->tabBar();
    if (Tabs->tabRect(Tabs->count() - 1).right() >= Tabs->width())
        Faults << "the tabs need " + QString::number(Tabs->tabRect(Tabs->count() - 1).right() + 1) + " px, have "
                      + QString::number(Tabs->width());
    const auto Check = [&](QWidget* W) {
        // The focus ring lies around the focused control on purpose.
        if (!IsOwnControl(W) || !W->isVisible() || W->objectName() == QLatin1String("FocusRing")) return;
        const QString Name = W->objectName();
        const QRect Box = W->geometry();
        const QRect InClient(W->mapTo(Client, QPoint(0, 0)), W->size());
        if (!Client->rect().contains(InClient))
            Faults << Name + " at " + Describe(InClient) + " outside the client area " + Describe(Client->rect());
        QWidget* Parent = W->parentWidget();
        if (IsOwnControl(Parent)) {
            if (!Parent->rect().contains(Box))
                Faults << Name + " at " + Describe(Box) + " outside " + Parent->objectName() + " "
                              + Describe(Parent->rect());
            for (QWidget* Other : Parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (Other != W && IsOwnControl(Other) && Other->isVisible() && Other->geometry().intersects(Box)
                    && Name < Other->objectName())
                    Faults << Name + " " + Describe(Box) + " and " + Other->objectName() + " "
                                  + Describe(Other->geometry()) + " cover each other";
        }
        if (qobject_cast<TElidedLabel*>(W)) return; // shapes its text to its room itself
        if (auto* L = qobject_cast<QLabel*>(W)) {
            if (L->wordWrap()) {
                if (L->heightForWidth(L->width()) > L->height())
                    Faults << Name + " needs " + QString::number(L->heightForWidth(L->width())) + " px height, has "
                                  + QString::number(L->height());
                return;
            }
            const QFontMetrics Fm(L->font());
            const QRect Room = L->contentsRect();
            if (Fm.horizontalAdvance(L->text()) > Room.width() || Fm.height() > Room.height())
                Faults << Name + " text needs " + QString::number(Fm.horizontalAdvance(L->text())) + "x"
                              + QString::number(Fm.height()) + ", has " + Describe(Room);
            return;
        }
        // A button or check box shows its whole caption; any other control
        // has at least the room it needs to be used.
        const QSize Need = qobject_cast<QAbstractButton*>(W) ? W->sizeHint() : ControlRoom(W);
        if (Need.isValid() && W->sizePolicy().horizontalPolicy() != QSizePolicy::Ignored
            && (Need.width() > Box.width() || Need.height() > Box.height()))
            Faults << Name + " needs " + QString::number(Need.width()) + "x" + QString::number(Need.height())
                          + ", has " + Describe(Box);
    };
    // A sheet's controls get their places when it is first shown.
    for (int I = Sheets->count() - 1; I >= 0; --I) {
        Sheets->setCurrentIndex(I);
        QApplication::processEvents();
        for (QWidget* W : Sheets->widget(I)->findChildren<QWidget*>()) Check(W);
    }
    for (QWidget* W : {static_cast<QWidget*>(C().Shell.PanelStatus), static_cast<QWidget*>(C().Shell.LabelStatusCaption),
                       static_cast<QWidget*>(C().Shell.LabelStatus), static_cast<QWidget*>(C().Shell.PanelSaldo),
                       static_cast<QWidget*>(Sheets)})
        Check(W);
    return Faults;
}

QTEST_MAIN(TTestUi)
#include "tst_ui.moc"
