// The composer, the send button's checks and the standard messages on
// their pages, with the address book page that gives them recipients, with
// a fake host and an account that sends nothing.
#include "addressbook/AddressBookPage.h"
#include "addressbook/PersonTreeModel.h"
#include "addressbook/RecipientListModel.h"
#include "app/PageWiring.h"
#include "logs/Logs.h"
#include "messages/ComposerPage.h"
#include "messages/StdMessagesPage.h"
#include "MessagePages.h"
#include "platform/IniFile.h"
#include "service/XmlText.h"
#include "support/PageFixture.h"
#include "platform/Failure.h"
#include "platform/MemoText.h"
#include "platform/SwitchTimer.h"
#include "service/AccountRules.h"
#include "settings/Settings.h"
#include "support/AccountAnswers.h"
#include "support/ControlRoom.h"
#include "support/FileSizeLimit.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDir.h"
#include "ui_AddressBookPage.h"
#include "ui_ComposerPage.h"
#include "ui_StdMessagesPage.h"
#include <QClipboard>
#include <QHBoxLayout>
#include <QLayout>
#include <QTabWidget>
#include <QMimeData>
#include <QtTest>

namespace {
QStringList Items(const QListWidget* List)
{
    QStringList R;
    for (int I = 0; I < List->count(); ++I) R << List->item(I)->text();
    return R;
}
// The controls of a page: its own children that show, not the parts they
// are made of.
QList<QWidget*> PageControls(QWidget* Page)
{
    QList<QWidget*> Controls;
    for (QWidget* W : Page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (W->isVisible() && !W->objectName().isEmpty() && !W->objectName().startsWith("qt_")) Controls << W;
    return Controls;
}

// Whether a control shows all of itself: its text whole (a wrapped label
// as tall as its lines), a box or button at least as large as it asks to be.
QString CutShort(QWidget* W)
{
    const QSize Size = W->size();
    if (auto* Label = qobject_cast<QLabel*>(W)) {
        if (Label->wordWrap()) {
            if (Size.height() < Label->heightForWidth(Size.width()))
                return QString("%1 is %2 high for %3").arg(W->objectName()).arg(Size.height()).arg(Label->heightForWidth(Size.width()));
            return {};
        }
        const QSize Need = Label->sizeHint();
        if (Size.width() < Need.width() || Size.height() < Need.height())
            return QString("%1 is %2x%3 for %4x%5").arg(W->objectName()).arg(Size.width()).arg(Size.height()).arg(Need.width()).arg(Need.height());
        return {};
    }
    const QSize Need = ControlRoom(W);
    if (Size.width() < Need.width() || Size.height() < Need.height())
        return QString("%1 is %2x%3 for at least %4x%5").arg(W->objectName()).arg(Size.width()).arg(Size.height()).arg(Need.width()).arg(Need.height());
    return {};
}

}

class TstMessagePages : public QObject {
    Q_OBJECT

    QDateTime FNow = Now;

    std::unique_ptr<TMessagePages> Make(const TTestDir& Dir, TScriptedPrompter& P)
    {
        auto F = std::make_unique<TMessagePages>(Dir, P, [this] { return FNow; });
        F->Show();
        return F;
    }

private slots:
    void FiguresFollowTextAndRecipients_data()
    {
        QTest::addColumn<QString>("Text");
        QTest::addColumn<QString>("Extra");
        QTest::addColumn<qint64>("Price");
        QTest::addColumn<QString>("Chars");
        QTest::addColumn<QString>("Messages");
        QTest::addColumn<QString>("Cost");
        QTest::addColumn<bool>("Send");
        QTest::newRow("empty, two domestic") << "" << "12345678,87654321" << qint64(2900) << "0 tegn" << "2 beskeder"
                                             << "kr 0.58" << false;
        QTest::newRow("160 to one") << QString(160, 'a') << "12345678" << qint64(2900) << "160 tegn" << "1 besked"
                                    << "kr 0.29" << true;
        QTest::newRow("161 to one") << QString(161, 'a') << "12345678" << qint64(2900) << "161 tegn" << "2 beskeder"
                                    << "kr 0.58" << true;
        QTest::newRow("line break counts two") << "ab\ncd" << "12345678" << qint64(0) << "6 tegn" << "1 besked"
                                               << "kr 0.00" << true;
        QTest::newRow("no recipients") << "Hej" << "" << qint64(2900) << "3 tegn" << "0 beskeder" << "kr 0.00" << false;
        QTest::newRow("0.25 kr example") << QString(161, 'x') << "11111111,22222222,33333333" << qint64(2500)
                                         << "161 tegn" << "6 beskeder" << "kr 1.50" << true;
        // 89,999 characters: the field takes them whole, and no number is cut
        // into a shorter (foreign) one.
        QStringList Many;
        for (int I = 0; I < 10000; ++I) Many << QString::number(20000000 + I);
        QTest::newRow("10,000 numbers taken whole") << "Hej" << Many.join(',') << qint64(2900) << "3 tegn"
                                                    << "10000 beskeder" << "kr 2900.00" << true;
        QTest::newRow("outside the code page is one ?") << QString::fromUtf8("€😀") << "12345678" << qint64(0)
                                                        << "2 tegn" << "1 besked" << "kr 0.00" << true;
    }

    void FiguresFollowTextAndRecipients()
    {
        QFETCH(QString, Text);
        QFETCH(QString, Extra);
        QFETCH(qint64, Price);
        TTestDir Dir;
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        F->Answer(rkPricePlan, PricePlanAnswer(Price, F->Account().ForeignPrice()));
        QCOMPARE(Figures(*F).Chars, QString("0 tegn"));
        QCOMPARE(Figures(*F).Price, QString("kr 0.00"));
        Composer(F).EditEkstraNumre->setText(Extra);
        Composer(F).MemoBeskedTekst->setPlainText(Text);
        const TFigures Got = Figures(*F);
        QTEST(Got.Chars, "Chars");
        QTEST(Got.Messages, "Messages");
        QTEST(Got.Price, "Cost");
        QTEST(Got.Send, "Send");
    }

    void TypedTextKeepsEveryCharacterOfTheCodePage()
    {
        TTestDir Dir;
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        Composer(F).MemoBeskedTekst->setFocus();
        QTest::keyClicks(Composer(F).MemoBeskedTekst, QString::fromUtf8("Kl.\u00A010 på\u00A0søndag"));
        QTest::keyClick(Composer(F).MemoBeskedTekst, Qt::Key_Return);
        QTest::keyClicks(Composer(F).MemoBeskedTekst, "Hej");
        QCOMPARE(MemoAnsiText(Composer(F).MemoBeskedTekst), QByteArray("Kl.\xA0" "10 p\xE5\xA0s\xF8ndag\r\nHej"));
        QCOMPARE(F->Composer().CharCount(), 21);
    }

    // Both memos follow the line edits' rule: a character code page 1252
    // cannot hold becomes '?' as it enters, however it enters, so what the
    // user sees and counts is what is sent and stored.
    void MemosTakeOnlyTheCodePage_data()
    {
        QTest::addColumn<QString>("Memo");
        QTest::addColumn<QString>("How");
        for (const char* Memo : {"MemoBeskedTekst", "MemoStdBeskrivelse"})
            for (const char* How : {"typed", "pasted", "dropped", "set"})
                QTest::addRow("%s %s", Memo, How) << QString(Memo) << QString(How);
    }

    void MemosTakeOnlyTheCodePage()
    {
        QFETCH(QString, Memo);
        QFETCH(QString, How);
        TTestDir Dir;
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        const bool Composing = Memo == "MemoBeskedTekst";
        QPlainTextEdit* Edit = Composing ? Composer(F).MemoBeskedTekst : StdMessages(F).MemoStdBeskrivelse;
        (Composing ? static_cast<QWidget*>(&F->Sheet()) : &F->Window())->activateWindow();
        Edit->setFocus();
        const QString Entered = QString::fromUtf8("Zażółć ΑΒΓ 😀\n€ ok");
        const QString Shown = QString::fromUtf8("Za?ó?? ??? ?\n€ ok");
        QTest::keyClicks(Edit, "> ");
        if (How == "typed") {
            for (qsizetype I = 0; I < Entered.size(); ++I) {
                const bool Pair = Entered.at(I).isHighSurrogate();
                const QString One = Entered.mid(I, Pair ? 2 : 1);
                I += Pair ? 1 : 0;
                if (One == "\n") QTest::keyClick(Edit, Qt::Key_Return);
                else QTest::sendKeyEvent(QTest::Click, Edit, Qt::Key_unknown, One, Qt::NoModifier);
            }
        } else if (How == "pasted") {
            QGuiApplication::clipboard()->setText(Entered);
            QTest::keyClick(Edit, Qt::Key_V, Qt::ControlModifier);
        } else if (How == "dropped") {
            QMimeData Data;
            Data.setText(Entered);
            QWidget* Target = Edit->viewport();
            const QPoint At(Target->width() - 2, Target->height() - 2); // past the end of the text
            QDragEnterEvent Enter(At, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(Target, &Enter);
            QDragMoveEvent Move(At, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(Target, &Move);
            QDropEvent Drop(QPointF(At), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(Target, &Drop);
            QVERIFY(Drop.isAccepted());
        } else {
            Edit->setPlainText("> " + Entered);
            Edit->moveCursor(QTextCursor::End);
        }
        QCOMPARE(Edit->toPlainText(), "> " + Shown);
        QCOMPARE(MemoAnsiText(Edit), QByteArray("> Za?\xF3?? ??? ?\r\n\x80 ok"));
        // The cursor stays behind what was entered.
        QCOMPARE(Edit->textCursor().position(), int(("> " + Shown).size()));
        if (Memo == "MemoBeskedTekst") {
            QCOMPARE(F->Composer().CharCount(), 20);
            QCOMPARE(Composer(F).LabelxTegn->text(), QString("20 tegn"));
        }
        if (How == "set") return;
        // One undo takes back the entry with its '?'s and never brings back a
        // character the code page cannot hold; redo gives the same text again.
        Edit->undo();
        QCOMPARE(AnsiToQString(QStringToAnsi(Edit->toPlainText())), Edit->toPlainText());
        QVERIFY(!Edit->toPlainText().contains("ok"));
        while (Edit->document()->isRedoAvailable()) Edit->redo();
        QCOMPARE(Edit->toPlainText(), "> " + Shown);
    }

    void PickersFollowTheCheckBox()
    {
        TTestDir Dir;
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        QVERIFY(!Composer(F).SenereDate->isEnabled());
        FNow = QDateTime(QDate(2026, 12, 24), QTime(18, 30, 5));
        QTest::mouseClick(Composer(F).CheckSendSenere, Qt::LeftButton);
        QVERIFY(Composer(F).SenereDate->isEnabled() && Composer(F).SenereTime->isEnabled());
        QCOMPARE(Composer(F).SenereDate->date(), FNow.date());
        QCOMPARE(Composer(F).SenereTime->time(), FNow.time());
        Composer(F).SenereDate->setDate(QDate(2027, 1, 1));
        FNow = QDateTime(QDate(2026, 12, 24), QTime(19, 0, 0));
        QTest::mouseClick(Composer(F).CheckSendSenere, Qt::LeftButton);
        QVERIFY(!Composer(F).SenereDate->isEnabled() && !Composer(F).SenereTime->isEnabled());
        QCOMPARE(Composer(F).SenereDate->date(), FNow.date());
        QCOMPARE(Composer(F).SenereTime->time(), FNow.time());
    }

    void SendIsRefusedOrConfirmedBeforeAnything_data()
    {
        QTest::addColumn<int>("LogonState");
        QTest::addColumn<QByteArray>("Settings");
        QTest::addColumn<QString>("Box");
        QTest::newRow("not logged on") << int(lsNone) << QByteArray() << "Error";
        QTest::newRow("logon outstanding") << int(lsChecking) << QByteArray() << "Error";
        QTest::newRow("threshold 5 for 6 messages asks")
            << int(lsLoggedOn) << QByteArray("Bekr\xE6" "ft afsendelse=1\r\nBekr\xE6" "ft afsendelse ved antal=5\r\n")
            << "Question";
        QTest::newRow("threshold 0 asks")
            << int(lsLoggedOn) << QByteArray("Bekr\xE6" "ft afsendelse=1\r\nBekr\xE6" "ft afsendelse ved antal=0\r\n")
            << "Question";
    }

    void SendIsRefusedOrConfirmedBeforeAnything()
    {
        QFETCH(int, LogonState);
        QFETCH(QByteArray, Settings);
        QFETCH(QString, Box);
        TTestDir Dir;
        Dir.Write("PelkoVivozav.ini", "[System]\r\n" + Settings);
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        if (LogonState == lsChecking) {
            // A logon on its way whose number and password left the file since.
            Dir.Write("PelkoVivozav.ini", "[System]\r\nMobilnummer=20202020\r\nAdgangskode=" + Md5Hex("x") + "\r\n"
                                              + Settings);
            F->Account().Logon();
            Dir.Write("PelkoVivozav.ini", "[System]\r\n" + Settings);
        }
        if (LogonState == lsLoggedOn) F->Answer(rkLogin, "");
        QCOMPARE(F->Account().LogonState(), TLogonState(LogonState));
        const qsizetype LogLines = F->Host().LogLines().size();
        const qsizetype Requests = F->Requests().size();
        Composer(F).EditEkstraNumre->setText("11111111,22222222,33333333");
        Composer(F).MemoBeskedTekst->setPlainText(QString(161, 'x'));
        QCOMPARE(F->Composer().MessageCount(), 6);
        P.Answers = {false};
        F->Composer().BtnSendSMSClick();
        QCOMPARE(P.Shown.size(), 1);
        QCOMPARE(P.Shown[0].Kind, Box);
        if (Box == "Error") {
            QCOMPARE(P.Shown[0].Caption, QString("Fejl"));
            QCOMPARE(P.Shown[0].Text,
                     QString::fromUtf8("Mobilnummer og adgangskode skal indtastes under opsætnings fanen."));
        } else {
            QCOMPARE(P.Shown[0].Caption, QString::fromUtf8("Bekræft SMS afsendelse"));
            QCOMPARE(P.Shown[0].Text, QString("Vil du sende SMS"));
            QVERIFY(P.Shown[0].DefaultNo);
        }
        // Nothing logged, sent or cleared.
        QCOMPARE(F->Host().LogLines().size(), LogLines);
        QCOMPARE(F->Requests().size(), Requests);
        QVERIFY(!Dir.Exists("SendteSMS.txt"));
        QCOMPARE(F->Composer().CharCount(), 161);
    }

    // "Send SMS" before the logon has come through says why, and never
    // that nothing was entered when a number and password are stored: the
    // logon is under way, or the service is away (with the next try, and a
    // way to try now), or it refused the password.
    void SendBeforeTheLogonSaysWhy_data()
    {
        QTest::addColumn<bool>("Stored");          // a number and password in the settings
        QTest::addColumn<QByteArray>("Logon");     // "none", "pending", or the answer to it
        QTest::addColumn<QList<bool>>("Answers");  // to the question, if one comes
        QTest::addColumn<QString>("Kind");
        QTest::addColumn<QString>("Caption");
        QTest::addColumn<QString>("Text");         // a pattern of the whole text
        QTest::addColumn<int>("Logons");           // logon requests made in all
        auto Exactly = [](const char* Utf8) {
            return QRegularExpression::anchoredPattern(QRegularExpression::escape(QString::fromUtf8(Utf8)));
        };
        const QString UnderWay = Exactly("Mobilnummer og adgangskode kontrolleres hos Pelko lige nu.\r\r"
                                         "Vent et øjeblik, og tryk så på \"Send SMS\" igen.");
        const QString Away = QString::fromUtf8("^Der er ingen forbindelse til Pelko, så SMS´en kan ikke sendes nu\\. "
                                               "Programmet prøver igen om [0-9]+ sekunder?\\.\r\rVil du prøve nu\\?$");
        QTest::newRow("nothing stored") << false << QByteArray("none") << QList<bool>{} << "Error" << "Fejl"
                                        << Exactly("Mobilnummer og adgangskode skal indtastes under opsætnings fanen.")
                                        << 0;
        QTest::newRow("logon under way") << true << QByteArray("pending") << QList<bool>{} << "Information"
                                         << "Information" << UnderWay << 1;
        // Stored but never tried: the logon starts now.
        QTest::newRow("not tried yet") << true << QByteArray("none") << QList<bool>{} << "Information" << "Information"
                                       << UnderWay << 1;
        QTest::newRow("no connection, wait") << true << QByteArray("ERR") << QList<bool>{false} << "Question"
                                             << "Ingen forbindelse" << Away << 1;
        QTest::newRow("no connection, try now") << true << QByteArray("ERR") << QList<bool>{true} << "Question"
                                                << "Ingen forbindelse" << Away << 2;
        QTest::newRow("unexpected answer")
            << true << QByteArray("ERR2") << QList<bool>{false} << "Question" << "Ingen forbindelse"
            << QString::fromUtf8("^Pelko svarer ikke som ventet, så SMS´en kan ikke sendes nu\\. Programmet prøver "
                                 "igen om [0-9]+ sekunder?\\.\r\rVil du prøve nu\\?$")
            << 1;
        QTest::newRow("password refused")
            << true << QByteArray("Forkert adgangskode &amp; nummer") << QList<bool>{} << "Error" << "Fejl"
            << Exactly("Pelko har afvist adgangskoden til mobilnummer 20202020: Forkert adgangskode & nummer\r\r"
                       "Ret mobilnummer eller adgangskode under opsætnings fanen.")
            << 1;
    }
    void SendBeforeTheLogonSaysWhy()
    {
        QFETCH(bool, Stored);
        QFETCH(QByteArray, Logon);
        QFETCH(QList<bool>, Answers);
        QFETCH(QString, Kind);
        QFETCH(QString, Caption);
        QFETCH(QString, Text);
        QFETCH(int, Logons);
        TTestDir Dir;
        Dir.Write("PelkoVivozav.ini",
                  Stored ? "[System]\r\nMobilnummer=20202020\r\nAdgangskode=" + Md5Hex("x") + "\r\n" : "[System]\r\n");
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        if (Logon != "none") F->Account().Logon();
        if (Logon != "none" && Logon != "pending") F->Answer(rkLogin, Logon);
        Composer(F).EditEkstraNumre->setText("12345678");
        Composer(F).MemoBeskedTekst->setPlainText("Hej");
        P.Answers = Answers;
        F->Composer().BtnSendSMSClick();
        QCOMPARE(P.Shown.size(), 1);
        QCOMPARE(P.Shown[0].Kind, Kind);
        QCOMPARE(P.Shown[0].Caption, Caption);
        QVERIFY2(QRegularExpression(Text).match(P.Shown[0].Text).hasMatch(), qPrintable(P.Shown[0].Text));
        if (Kind == "Question") QVERIFY(!P.Shown[0].DefaultNo); // trying again costs nothing
        QCOMPARE(F->Requests(rkLogin), Logons);
        // A try now ends the wait; a wait kept runs on.
        if (Logon == "ERR" || Logon == "ERR2") QCOMPARE(F->Account().LogonRetryTimer().Enabled(), !Answers.first());
        // Nothing sent, recorded or cleared.
        QCOMPARE(F->Requests(rkSendMessage), 0);
        QVERIFY(!Dir.Exists("SendteSMS.txt"));
        QCOMPARE(Composer(F).MemoBeskedTekst->toPlainText(), QString("Hej"));
    }

    // Until the prices have come the price is unknown, not 0.00; it shows
    // as soon as they come, before anything else changes.
    void PriceUnknownUntilThePricesCome_data()
    {
        QTest::addColumn<qint64>("Domestic");
        QTest::addColumn<QString>("Price");
        QTest::newRow("priced") << qint64(2900) << "kr 0.58";
        QTest::newRow("free") << qint64(0) << "kr 0.00";
    }
    void PriceUnknownUntilThePricesCome()
    {
        QFETCH(qint64, Domestic);
        QFETCH(QString, Price);
        TTestDir Dir;
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        QCOMPARE(Figures(*F).Price, QString("kr -,--"));
        Composer(F).EditEkstraNumre->setText("12345678,87654321");
        Composer(F).MemoBeskedTekst->setPlainText("Hej");
        QCOMPARE(Figures(*F).Price, QString("kr -,--"));
        QCOMPARE(Figures(*F).Messages, QString("2 beskeder"));
        F->Answer(rkPricePlan, "<DomesticPrice>" + FormatAmount(Domestic) + "</DomesticPrice><ForeignPrice>1.5</ForeignPrice>");
        QCOMPARE(Figures(*F).Price, Price);
    }

    void StandardMessagesPage()
    {
        TTestDir Dir;
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        QListWidget* List = StdMessages(F).ListBoxStdBeskrivelse;

        // A blank description saves nothing.
        StdMessages(F).EditStdBeskrivelse->setText("   ");
        StdMessages(F).MemoStdBeskrivelse->setPlainText("Tekst");
        F->StdMessages().BtnGemStdTekstClick();
        QVERIFY(!Dir.Exists("StdTekster.ini"));

        // A long paragraph is stored as the one line the user typed, however
        // the memo wraps it.
        const QString Long = QString("ord ").repeated(60).trimmed();
        StdMessages(F).EditStdBeskrivelse->setText("Lang");
        StdMessages(F).MemoStdBeskrivelse->setPlainText(Long + "\nslut");
        F->StdMessages().BtnGemStdTekstClick();
        QCOMPARE(Dir.Read("StdTekster.ini"),
                 "[Lang]\r\nTekst=\xA4" + Long.toLatin1() + "\xA4,slut\r\n");
        // "Opret ny" ran: nothing selected, fields empty.
        QVERIFY(StdMessages(F).EditStdBeskrivelse->text().isEmpty());
        QCOMPARE(Items(List), QStringList{"Lang"});

        StdMessages(F).EditStdBeskrivelse->setText("Hilsen");
        StdMessages(F).MemoStdBeskrivelse->setPlainText(QString::fromUtf8("Hej, du\nHilsen ¤ mig"));
        F->StdMessages().BtnGemStdTekstClick();
        QCOMPARE(Items(List), (QStringList{"Lang", "Hilsen"}));
        QCOMPARE(Composer(F).ComboBoxStandardBeskeder->count(), 2);
        QCOMPARE(Composer(F).ComboBoxStandardBeskeder->currentIndex(), -1);

        // A description differing only in case writes into that entry.
        StdMessages(F).EditStdBeskrivelse->setText("LANG");
        StdMessages(F).MemoStdBeskrivelse->setPlainText("kort");
        F->StdMessages().BtnGemStdTekstClick();
        QCOMPARE(Items(List), (QStringList{"Lang", "Hilsen"}));
        QVERIFY(Dir.Read("StdTekster.ini").startsWith("[Lang]\r\nTekst=kort\r\n"));

        // Picking an entry shows it; saving it renames it and moves it last.
        List->setCurrentRow(0);
        QCOMPARE(StdMessages(F).EditStdBeskrivelse->text(), QString("Lang"));
        QCOMPARE(StdMessages(F).MemoStdBeskrivelse->toPlainText(), QString("kort\n"));
        StdMessages(F).EditStdBeskrivelse->setText("Kort");
        F->StdMessages().BtnGemStdTekstClick();
        QCOMPARE(Items(List), (QStringList{"Hilsen", "Kort"}));

        // Deleting keeps the fields, so "< Gem" puts the entry back at the end.
        List->setCurrentRow(0);
        F->StdMessages().BtnSletStdTekstClick();
        QCOMPARE(Items(List), QStringList{"Kort"});
        QCOMPARE(StdMessages(F).EditStdBeskrivelse->text(), QString("Hilsen"));
        F->StdMessages().BtnGemStdTekstClick();
        QCOMPARE(Items(List), (QStringList{"Kort", "Hilsen"}));

        // Picking into the message: twice gives one copy; the line ends stay.
        Composer(F).ComboBoxStandardBeskeder->setCurrentIndex(1);
        F->Composer().ComboBoxStandardBeskederClick();
        F->Composer().ComboBoxStandardBeskederClick();
        // No line break after the last line: nothing unseen is counted.
        QCOMPARE(MemoAnsiText(Composer(F).MemoBeskedTekst), QByteArray("Hej, du\r\nHilsen \xA4 mig"));
        QCOMPARE(Composer(F).LabelxTegn->text(), QString("21 tegn"));

        // A failed save leaves the file and the entry as they were.
        const QByteArray Before = Dir.Read("StdTekster.ini");
        List->setCurrentRow(1);
        StdMessages(F).MemoStdBeskrivelse->setPlainText(QString(500, 'y'));
        {
            TFileSizeLimit Limit(Before.size() + 10);
            QVERIFY(Limit.Active());
            QVERIFY(!RunHandler(P, [&] { F->StdMessages().BtnGemStdTekstClick(); }));
        }
        QCOMPARE(Dir.Read("StdTekster.ini"), Before);
        QVERIFY(P.Texts("Error").last().startsWith("Unable to write to " + Dir.File("StdTekster.ini")));
        QCOMPARE(Items(List), (QStringList{"Kort", "Hilsen"}));
    }

    // A number reached more than once (one person in two ticked groups, his
    // number typed as well in another form, a ticked person's number typed)
    // is listed, counted, charged and sent once.
    void NumberReachedTwiceIsSentAndChargedOnce()
    {
        TTestDir Dir;
        Dir.Write("Personer.txt", "Nummer;Fornavn;Efternavn;Gruppe\r\n"
                                  "44444444;Hans;Petersen;Familie\r\n"
                                  "+46701234567;Lars;Berg;Familie\r\n"
                                  "+45 44 44 44 44;Hans;Petersen;Venner\r\n"
                                  "87654321;Poul;Andersen;Venner\r\n");
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        F->AddressBook().LoadAddressBook();
        F->Answer(rkLogin, "");
        F->Answer(rkPricePlan, PricePlanAnswer(2900, 15000));
        F->AddressBook().ToggleNodeCheck(F->AddressBook().FindGroup("Familie"));
        F->AddressBook().ToggleNodeCheck(F->AddressBook().FindGroup("Venner"));
        Composer(F).EditEkstraNumre->setText("0045 4444 4444, 87654321; +46 70 123 45 67, 4444 4444");
        Composer(F).MemoBeskedTekst->setPlainText("Hej");
        QCOMPARE(F->AddressBook().RecipientEntries(),
                 (QList<AnsiString>{"44444444 > Hans Petersen", "+46701234567 > Lars Berg", "87654321 > Poul Andersen"}));
        QCOMPARE(F->Composer().DomesticCount(), 2);
        QCOMPARE(F->Composer().ForeignCount(), 1);
        // 2 x 0.29 + 1.50.
        QCOMPARE(Figures(*F).Messages, QString("3 beskeder"));
        QCOMPARE(Figures(*F).Price, QString("kr 2.08"));

        F->Composer().BtnSendSMSClick();
        QVERIFY(P.Shown.isEmpty());
        QList<AnsiString> Sent;
        for (const TStartedRequest& R : F->Requests())
            if (R.Kind == rkSendMessage) Sent << R.Request;
        QCOMPARE(Sent.size(), 1);
        QCOMPARE(GetElementText(Sent[0], "<smsTo>"),
                 QByteArray("<string>44444444</string><string>+46701234567</string><string>87654321</string>"));
    }

    // The recipient list takes a node dragged out of the address book and
    // nothing else, wherever on the list it falls, and tells of each drop
    // it takes.
    void RecipientListTakesOnlyNodes_data()
    {
        QTest::addColumn<QString>("Format");
        QTest::addColumn<int>("Action");
        QTest::addColumn<int>("Row");
        QTest::addColumn<bool>("Taken");
        const QString Node = QString::fromLatin1(PersonNodeMimeType);
        QTest::newRow("node on the list") << Node << int(Qt::CopyAction) << -1 << true;
        QTest::newRow("node between two entries") << Node << int(Qt::CopyAction) << 1 << true;
        QTest::newRow("node moved") << Node << int(Qt::MoveAction) << -1 << false;
        QTest::newRow("text") << QString("text/plain") << int(Qt::CopyAction) << -1 << false;
        QTest::newRow("file") << QString("text/uri-list") << int(Qt::CopyAction) << -1 << false;
    }

    void RecipientListTakesOnlyNodes()
    {
        QFETCH(QString, Format);
        QFETCH(int, Action);
        QFETCH(int, Row);
        QFETCH(bool, Taken);
        TRecipientListModel Model;
        Model.SetEntries({"11111111", "22222222", "33333333"});
        QSignalSpy Dropped(&Model, &TRecipientListModel::NodeDropped);
        QMimeData Data;
        Data.setData(Format, {});
        QCOMPARE(Model.canDropMimeData(&Data, Qt::DropAction(Action), Row, 0, {}), Taken);
        QCOMPARE(Model.dropMimeData(&Data, Qt::DropAction(Action), Row, 0, {}), Taken);
        QCOMPARE(Dropped.size(), Taken ? 1 : 0);
        // A drop lands on the list, never on one of its entries, and changes none.
        QVERIFY(Model.flags({}) & Qt::ItemIsDropEnabled);
        QVERIFY(!(Model.flags(Model.index(1)) & Qt::ItemIsDropEnabled));
        QCOMPARE(Model.Entries().size(), 3);
        QVERIFY(!Model.canDropMimeData(nullptr, Qt::CopyAction, -1, 0, {}));
    }

    // At the window's first size, with the default font and one half larger,
    // and with figures as long as they get: every control of both pages
    // lies inside the sheet whole, none covers another, and the figures and
    // the send button show all of their text. Where figures of millions at
    // the larger font need more room than the first size, the sheet asks for
    // it (the window grows) rather than cut them.
    void SheetShowsEverythingWhole_data()
    {
        QTest::addColumn<qreal>("Scale");
        QTest::addColumn<int>("State");
        QTest::addColumn<bool>("Fits");
        // 0: as it opens; 1: long figures; 2: a text with fields, one of
        // them unknown, with its preview and the line naming it; 3: a send
        // of many on its way, with the preview, the count, bar and Annuller.
        // At one and a half times the font, the preview's three lines take
        // more than the sheet has: it grows (the window does, up to the
        // screen), and still cuts and covers nothing.
        for (const qreal Scale : {1.0, 1.5}) {
            const QByteArray Font = Scale == 1.0 ? "default font" : "font x1.5";
            QTest::newRow(Font) << Scale << 0 << true;
            QTest::newRow(Font + ", long figures") << Scale << 1 << true;
            QTest::newRow(Font + ", fields and preview") << Scale << 2 << (Scale == 1.0);
            QTest::newRow(Font + ", a send of many") << Scale << 3 << (Scale == 1.0);
        }
    }

    void SheetShowsEverythingWhole()
    {
        QFETCH(qreal, Scale);
        QFETCH(int, State);
        QFETCH(bool, Fits);
        TTestDir Dir;
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        // The sheet as the tabs of the window's first size leave it.
        QTabWidget Tabs;
        QFont TabFont = Tabs.font();
        TabFont.setPointSizeF(7 * Scale);
        Tabs.setFont(TabFont);
        Tabs.addTab(new QWidget, "Send SMS");
        Tabs.resize(553, 545);
        Tabs.show();
        Settle();
        const QSize SheetSize = Tabs.widget(0)->size();
        QFont Font = F->Sheet().font();
        Font.setPointSizeF(8 * Scale);
        F->Sheet().setFont(Font);
        F->Sheet().resize(SheetSize);
        if (State == 1) {
            F->Answer(rkPricePlan, PricePlanAnswer(2900000, 15000));
            QStringList Many;
            for (int I = 0; I < 10000; ++I) Many << QString::number(20000000 + I);
            Composer(F).EditEkstraNumre->setText(Many.join(','));
            Composer(F).MemoBeskedTekst->setPlainText(QString(99999, 'x'));
            QVERIFY(Composer(F).LabelxBeskeder->text().size() >= 15);
        }
        if (State >= 2) {
            F->Answer(rkLogin, "");
            F->Answer(rkPricePlan, PricePlanAnswer(2900, 15000));
            QStringList Many;
            for (int I = 0; I < 1000; ++I) Many << QString::number(20000000 + I);
            Composer(F).EditEkstraNumre->setText(Many.join(','));
            Composer(F).MemoBeskedTekst->setPlainText(State == 2 ? "Hej {nummer} og {fornavnn}" : "Hej {nummer}");
            QVERIFY(Composer(F).MemoForhaandsvisning->isVisible());
            QCOMPARE(Composer(F).LabelUkendtFelt->isVisible(), State == 2);
        }
        if (State == 3) {
            F->Composer().BtnSendSMSClick();
            QVERIFY(Composer(F).ProgressSend->isVisible());
            QCOMPARE(Composer(F).LabelSendProgress->text(), QString("Sender 0 af 1.000"));
        }
        Settle();
        if (Fits) QCOMPARE(F->Sheet().size(), SheetSize);
        else QVERIFY(F->Sheet().size() != SheetSize && F->Sheet().size().expandedTo(SheetSize) == F->Sheet().size());
        QList<QWidget*> Controls = PageControls(&F->AddressBook()) + PageControls(&F->Composer());
        QVERIFY(Controls.size() >= 20);
        const QRect Sheet = F->Sheet().rect();
        QHash<QWidget*, QRect> Placed;
        for (QWidget* W : Controls) {
            const QRect R(W->mapTo(&F->Sheet(), QPoint(0, 0)), W->size());
            QVERIFY2(Sheet.contains(R), qPrintable(W->objectName() + " lies outside the sheet"));
            const QString Cut = CutShort(W);
            QVERIFY2(Cut.isEmpty(), qPrintable(Cut));
            Placed.insert(W, R);
        }
        for (QWidget* A : Controls)
            for (QWidget* B : Controls)
                if (A < B)
                    QVERIFY2(!Placed[A].intersects(Placed[B]),
                             qPrintable(A->objectName() + " covers " + B->objectName()));
        for (QLabel* Figure : {Composer(F).LabelxTegn, Composer(F).LabelxBeskeder, Composer(F).LabelPris})
            QVERIFY2(Figure->contentsRect().width() >= Figure->fontMetrics().horizontalAdvance(Figure->text()),
                     qPrintable(Figure->objectName() + " cuts " + Figure->text()));
    }

    void PickingAnEmptyStandardMessageEmptiesTheText()
    {
        TTestDir Dir;
        Dir.Write("StdTekster.ini", "[Tom]\r\nTekst=\r\n");
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        Composer(F).EditEkstraNumre->setText("12345678");
        Composer(F).MemoBeskedTekst->setPlainText("noget");
        QVERIFY(Composer(F).BtnSendSMS->isEnabled());
        Composer(F).ComboBoxStandardBeskeder->setCurrentIndex(0);
        F->Composer().ComboBoxStandardBeskederClick();
        QCOMPARE(Composer(F).MemoBeskedTekst->toPlainText(), QString());
        QCOMPARE(Composer(F).LabelxTegn->text(), QString("0 tegn"));
        QVERIFY(!Composer(F).BtnSendSMS->isEnabled());
    }
};

QTEST_MAIN(TstMessagePages)
#include "tst_MessagePages.moc"
