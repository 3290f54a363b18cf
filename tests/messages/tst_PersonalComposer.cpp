// Fields in the composer's text: the exact figures, the preview, unknown
// and missing fields before a send, the field menu, and a send of many
// that the user follows, stops, and sends again to those who did not get it.
#include "MessagePages.h"
#include "addressbook/NumberRules.h"
#include "platform/MemoText.h"
#include "service/XmlText.h"
#include "support/AccountAnswers.h"
#include "support/ScriptedPrompter.h"
#include <QMenu>
#include <QProgressBar>
#include <QToolButton>
#include <QtTest>

namespace {
const AnsiString Accepted = "<ResultCode>0</ResultCode><ErrorString />";

AnsiString Refusal(int Code, const AnsiString& Text)
{
    return "<ResultCode>" + AnsiString::number(Code) + "</ResultCode><ErrorString>" + Text + "</ErrorString>";
}

// What a request carries: the text and the numbers it goes to.
QByteArray TextOf(const TStartedRequest& R) { return Utf8ToAnsi(XmlUnescape(GetElementText(R.Request, "<smscontents>"))); }
QStringList NumbersOf(const TStartedRequest& R)
{
    QStringList Numbers;
    AnsiString To = GetElementText(R.Request, "<smsTo>");
    for (qsizetype At = To.indexOf("<string>"); At >= 0; At = To.indexOf("<string>", At + 1)) {
        const qsizetype B = At + 8;
        Numbers << QString::fromLatin1(To.mid(B, To.indexOf("</string>", B) - B));
    }
    return Numbers;
}

// Five persons in "Klub" (one abroad, one without a first name) and one in
// "Andre".
const QByteArray Book = "Nummer;Fornavn;Efternavn;Gruppe\r\n"
                        "11111111;Anne;Hansen;Klub\r\n"
                        "22222222;Bo;Jensen;Klub\r\n"
                        "+46701234567;Carl;Berg;Klub\r\n"
                        "44444444;;Dahl;Klub\r\n"
                        "55555555;Eva;Holm;Klub\r\n"
                        "66666666;Frits;Lund;Andre\r\n";
}

class TstPersonalComposer : public QObject {
    Q_OBJECT

    std::unique_ptr<TMessagePages> Make(const TTestDir& Dir, TScriptedPrompter& P, const char* Group = "Klub")
    {
        auto F = std::make_unique<TMessagePages>(Dir, P, [] { return Now; });
        F->Show();
        // Where the focus goes is part of what is tested.
        F->Sheet().activateWindow();
        if (!QTest::qWaitForWindowActive(&F->Sheet())) qWarning("the sheet never became active");
        F->AddressBook().LoadAddressBook();
        F->Answer(rkLogin, "");
        F->Answer(rkPricePlan, PricePlanAnswer(2900, 15000));
        if (Group) F->AddressBook().ToggleNodeCheck(F->AddressBook().FindGroup(Group));
        return F;
    }

private slots:
    // The figures are each recipient's own: the characters as their range,
    // the messages and the price as sums of every recipient's parts.
    void FiguresAreEachRecipientsOwn_data()
    {
        QTest::addColumn<QString>("Extra");
        QTest::addColumn<QString>("Text");
        QTest::addColumn<QString>("Chars");
        QTest::addColumn<QString>("Messages");
        QTest::addColumn<QString>("Price");
        // "Hej !" for Dahl, "Hej Anne!" ...; 4 x 0.29 + 1.50.
        QTest::newRow("first names") << "" << "Hej {fornavn}!" << QString::fromUtf8("5–9 tegn") << "5 beskeder"
                                     << "kr 2.66";
        // A typed number has only its number.
        QTest::newRow("a typed number") << "99999999" << "{navn} {nummer}" << QString::fromUtf8("9–22 tegn")
                                        << "6 beskeder" << "kr 2.95";
        // 150 characters and the name: Anne Hansen's is 161, two parts.
        QTest::newRow("one crosses 160") << "" << QString(150, 'x') + "{navn}" << QString::fromUtf8("154–161 tegn")
                                         << "6 beskeder" << "kr 2.95";
        // 152: Anne's, Bo's and Carl's (abroad) cross, Eva's is 160 even.
        QTest::newRow("three cross 160, one abroad") << "" << QString(152, 'x') + "{navn}"
                                                     << QString::fromUtf8("156–163 tegn") << "8 beskeder" << "kr 4.74";
        QTest::newRow("no fields is today's") << "" << "Kode {1234}" << "11 tegn" << "5 beskeder" << "kr 2.66";
    }
    void FiguresAreEachRecipientsOwn()
    {
        QFETCH(QString, Extra);
        QFETCH(QString, Text);
        TTestDir Dir;
        Dir.Write("Personer.txt", Book);
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        Composer(F).EditEkstraNumre->setText(Extra);
        Composer(F).MemoBeskedTekst->setPlainText(Text);
        QTEST(Figures(*F).Chars, "Chars");
        QTEST(Figures(*F).Messages, "Messages");
        QTEST(Figures(*F).Price, "Price");
        QVERIFY(Figures(*F).Send);
    }

    // The questions before a send weigh each recipient's own text: 150
    // characters and {navn} is one part for four of the five and two for
    // Anne Hansen, six messages where the typed text would count five.
    void QuestionsWeighEachRecipientsText_data()
    {
        QTest::addColumn<QByteArray>("Settings");
        QTest::addColumn<QString>("Balance");
        QTest::addColumn<QString>("Caption"); // of the one question asked
        QTest::newRow("confirmation above 5") << QByteArray("Bekr\xE6" "ft afsendelse=1\r\nBekr\xE6" "ft afsendelse ved antal=5\r\n")
                                              << "100.00" << QString::fromUtf8("Bekræft SMS afsendelse");
        // 2.95 to pay, where the typed text would cost 2.66.
        QTest::newRow("balance below the cost") << QByteArray() << "2.80" << QString::fromUtf8("Saldoen rækker ikke");
    }
    void QuestionsWeighEachRecipientsText()
    {
        QFETCH(QByteArray, Settings);
        QFETCH(QString, Balance);
        TTestDir Dir;
        Dir.Write("Personer.txt", Book);
        Dir.Write("PelkoVivozav.ini", "[System]\r\n" + Settings);
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        F->Answer(rkBalance, Balance.toLatin1());
        Composer(F).MemoBeskedTekst->setPlainText(QString(150, 'x') + "{navn}");
        QCOMPARE(F->Composer().MessageCount(), 6);
        P.Answers = {false};
        F->Composer().BtnSendSMSClick();
        QCOMPARE(P.Shown.size(), 1);
        QTEST(P.Shown.first().Caption, "Caption");
        QVERIFY(F->Sends().isEmpty());
    }

    // The preview shows the text of the recipient chosen in the list, and
    // says whose it is; without fields there is none.
    void PreviewFollowsTheChosenRecipient()
    {
        TTestDir Dir;
        Dir.Write("Personer.txt", Book);
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        Ui::TComposerPage& C = Composer(F);
        C.MemoBeskedTekst->setPlainText("Hej");
        QVERIFY(!C.MemoForhaandsvisning->isVisible());
        C.MemoBeskedTekst->setPlainText("Hej {fornavn}\nfra klubben");
        QVERIFY(C.MemoForhaandsvisning->isVisible());
        QCOMPARE(C.MemoForhaandsvisning->toPlainText(), QString("Hej Anne\nfra klubben"));
        QCOMPARE(C.LabelForhaandsvisning->text(), QString::fromUtf8("Forhåndsvisning til 11111111 > Anne Hansen"));
        C.ListBoxTilNummer->setCurrentIndex(C.ListBoxTilNummer->model()->index(2, 0));
        QCOMPARE(C.MemoForhaandsvisning->toPlainText(), QString("Hej Carl\nfra klubben"));
        QCOMPARE(C.MemoForhaandsvisning->accessibleName(), QString::fromUtf8("Forhåndsvisning til +46701234567 > Carl Berg"));
        QVERIFY(C.MemoForhaandsvisning->isReadOnly());
        // No recipients: nothing to show but that.
        F->AddressBook().ToggleNodeCheck(F->AddressBook().FindGroup("Klub"));
        QVERIFY(!C.MemoForhaandsvisning->isVisible());
        QCOMPARE(C.LabelForhaandsvisning->text(), QString::fromUtf8("Forhåndsvisning: ingen modtagere endnu"));
    }

    // An unknown field is marked where it stands, named, said, and the
    // send refuses with its name; nothing goes.
    void UnknownFieldIsMarkedAndRefused()
    {
        TTestDir Dir;
        Dir.Write("Personer.txt", Book);
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        Ui::TComposerPage& C = Composer(F);
        C.MemoBeskedTekst->setPlainText("Linje et\nlinje to\nHej {fornavnn} og {fornavn}");
        QVERIFY(C.LabelUkendtFelt->isVisible());
        QCOMPARE(C.LabelUkendtFelt->text(), QString("Ukendt felt: {fornavnn}"));
        QCOMPARE(C.MemoBeskedTekst->extraSelections().size(), 1);
        QCOMPARE(C.MemoBeskedTekst->extraSelections().first().cursor.selectedText(), QString("{fornavnn}"));
        QVERIFY(F->Host().Announcements().contains("Ukendt felt: {fornavnn}"));
        const qsizetype Said = F->Host().Announcements().size();
        C.MemoBeskedTekst->appendPlainText("!"); // the same unknown field is not said again
        QCOMPARE(F->Host().Announcements().size(), Said);

        F->Composer().BtnSendSMSClick();
        QCOMPARE(P.Texts("Error").size(), 1);
        QVERIFY(P.Texts("Error").first().startsWith("Ukendt felt: {fornavnn}."));
        QVERIFY(F->Sends().isEmpty());
        QVERIFY(!Dir.Exists("SendteSMS.txt"));
        QVERIFY(C.MemoBeskedTekst->toPlainText().contains("{fornavnn}"));

        C.MemoBeskedTekst->setPlainText("Hej {fornavn}");
        QVERIFY(!C.LabelUkendtFelt->isVisible());
        QVERIFY(C.MemoBeskedTekst->extraSelections().isEmpty());
    }

    // Recipients without a field the text uses: the user hears how many and
    // which, and sends with it empty or goes back to the text.
    void MissingFieldIsAskedAbout_data()
    {
        QTest::addColumn<bool>("Send");
        QTest::newRow("back to the text") << false;
        QTest::newRow("sent with it empty") << true;
    }
    void MissingFieldIsAskedAbout()
    {
        QFETCH(bool, Send);
        TTestDir Dir;
        Dir.Write("Personer.txt", Book);
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        Composer(F).EditEkstraNumre->setText("99999999");
        Composer(F).MemoBeskedTekst->setPlainText("Hej {fornavn}");
        P.Answers = {Send};
        F->Composer().BtnSendSMSClick();
        QCOMPARE(P.Shown.first().Kind, QString("Question"));
        QCOMPARE(P.Shown.first().Caption, QString("Manglende felter"));
        QVERIFY2(P.Shown.first().Text.startsWith("2 modtagere har intet fornavn: 99999999, 44444444 >  Dahl."), qPrintable(P.Shown.first().Text));
        QVERIFY(P.Shown.first().DefaultNo);
        if (!Send) {
            QVERIFY(F->Sends().isEmpty());
            QCOMPARE(Composer(F).MemoBeskedTekst->toPlainText(), QString("Hej {fornavn}"));
            QVERIFY(!F->Composer().SendingMany());
            return;
        }
        QVERIFY(F->Composer().SendingMany());
        QStringList Texts;
        for (const TStartedRequest& R : F->Sends()) Texts << QString::fromLatin1(TextOf(R));
        QCOMPARE(Texts, (QStringList{"Hej ", "Hej Anne", "Hej Bo", "Hej Carl"}));
        QCOMPARE(NumbersOf(F->Sends().first()), (QStringList{"99999999", "44444444"}));
    }

    // The menu puts a field at the cursor and gives the text back its focus;
    // each entry is named by the field it puts in.
    void FieldMenuInsertsAtTheCursor()
    {
        TTestDir Dir;
        TScriptedPrompter P;
        auto F = Make(Dir, P, nullptr);
        Ui::TComposerPage& C = Composer(F);
        QMenu* Menu = C.BtnIndsaetFelt->menu();
        QVERIFY(Menu);
        QStringList Names;
        for (QAction* A : Menu->actions()) Names << A->text();
        QCOMPARE(Names, (QStringList{"&Fornavn\t{fornavn}", "&Efternavn\t{efternavn}",
                                     "&Navn (fornavn og efternavn)\t{navn}", "N&ummer\t{nummer}"}));
        C.MemoBeskedTekst->setPlainText("Hej , velkommen");
        QTextCursor At = C.MemoBeskedTekst->textCursor();
        At.setPosition(4);
        C.MemoBeskedTekst->setTextCursor(At);
        Menu->actions().at(2)->trigger();
        QCOMPARE(C.MemoBeskedTekst->toPlainText(), QString("Hej {navn}, velkommen"));
        QCOMPARE(QApplication::focusWidget(), C.MemoBeskedTekst);
        QVERIFY(C.MemoForhaandsvisning->isHidden()); // no recipients yet
    }

    // A text whose recipients all get the same words is one request, as
    // ever; one that failed comes back as typed, fields and all.
    void OneTextForAllIsOneRequest()
    {
        TTestDir Dir;
        Dir.Write("Personer.txt", Book);
        TScriptedPrompter P;
        auto F = Make(Dir, P, "Andre");
        Composer(F).MemoBeskedTekst->setPlainText("Hej {fornavn}");
        F->Composer().BtnSendSMSClick();
        QVERIFY(!F->Composer().SendingMany());
        QCOMPARE(F->Sends().size(), 1);
        QCOMPARE(TextOf(F->Sends().first()), QByteArray("Hej Frits"));
        QCOMPARE(Composer(F).MemoBeskedTekst->toPlainText(), QString());
        F->Answer(F->Sends().first(), Refusal(4, "For lav saldo"));
        QCOMPARE(Composer(F).MemoBeskedTekst->toPlainText(), QString("Hej {fornavn}"));
    }

    // A send of many: the count and the bar while it goes, the text kept
    // and the window usable meanwhile, Annuller starting nothing new, one
    // summary, and a send again to the refused and the picked ones only.
    void SendOfManyCanBeFollowedStoppedAndSentAgain()
    {
        TTestDir Dir;
        Dir.Write("Personer.txt", Book);
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        Ui::TComposerPage& C = Composer(F);
        C.EditEkstraNumre->setText("77777777, 88888888");
        C.MemoBeskedTekst->setPlainText("Hej {nummer}");
        QCOMPARE(F->Composer().MessageCount(), 7);
        F->Composer().BtnSendSMSClick();
        QVERIFY(P.Shown.isEmpty());
        QVERIFY(F->Composer().SendingMany());
        QCOMPARE(F->Sends().size(), SendManyInFlight);
        QVERIFY(C.ProgressSend->isVisible() && C.BtnAnnuller->isVisible() && C.LabelSendProgress->isVisible());
        QVERIFY(C.BtnSendSMS->isHidden() && C.BtnIndsaetFelt->isHidden());
        QCOMPARE(C.LabelSendProgress->text(), QString("Sender 0 af 7"));
        QVERIFY(F->Host().Announcements().contains("Sender 0 af 7"));
        QCOMPARE(QApplication::focusWidget(), C.BtnAnnuller);
        QVERIFY(C.MemoBeskedTekst->isReadOnly());
        QVERIFY(!C.BtnSendSMS->isEnabled());
        QVERIFY(!C.BtnIndsaetFelt->isEnabled());
        QVERIFY(!C.ComboBoxStandardBeskeder->isEnabled());

        // The rest of the window works meanwhile: a recipient typed changes
        // the list, not the list on its way.
        C.EditEkstraNumre->setText("77777777, 88888888, 12121212");
        QCOMPARE(F->Composer().DomesticCount(), 7);

        F->Answer(F->Sends().at(0), Accepted);
        QCOMPARE(C.LabelSendProgress->text(), QString("Sender 1 af 7"));
        QCOMPARE(C.ProgressSend->value(), 1);
        QCOMPARE(C.ProgressSend->maximum(), 7);
        F->Answer(F->Sends().at(1), Refusal(4, "For lav saldo"));
        QCOMPARE(F->Sends().size(), SendManyInFlight + 2);
        // Annuller: nothing new starts; the requests on their way end.
        C.BtnAnnuller->click();
        QVERIFY(!C.BtnAnnuller->isEnabled());
        QVERIFY(F->Host().Announcements().contains("Annulleret: ingen flere sendes; de 4 p\xE5 vej afsluttes"));
        QCOMPARE(F->Sends().size(), SendManyInFlight + 2);
        P.OfferAnswers = {QList<int>{0, 1}}; // the unknown one and those never started
        for (int I = 2; I < SendManyInFlight + 2; ++I)
            F->Answer(F->Sends().at(I), I == 3 ? AnsiString("ERR") : Accepted); // the body went; no answer
        QCOMPARE(P.Shown.size(), 1);
        const TScriptedPrompter::TShown& Summary = P.Shown.first();
        QCOMPARE(Summary.Kind, QString("Offer"));
        QCOMPARE(Summary.Caption, QString("Afsendelse afsluttet"));
        QVERIFY2(Summary.Text.startsWith("4 af 7 sendt. 1 afvist: 88888888 (For lav saldo)."), qPrintable(Summary.Text));
        QCOMPARE(Summary.OfferButton, QString("Send igen til 1 modtager"));
        QCOMPARE(Summary.Items.size(), 2);
        QVERIFY(Summary.Items.first().startsWith("22222222 > Bo Jensen"));

        // Again: the refused one, the unknown one picked, and the one never
        // started; no one the service took it for.
        QVERIFY(F->Composer().SendingMany());
        const QList<TStartedRequest> Again = F->Sends().mid(SendManyInFlight + 2);
        QStringList Numbers;
        for (const TStartedRequest& R : Again) Numbers << NumbersOf(R);
        QCOMPARE(Numbers, (QStringList{"88888888", "22222222", "55555555"}));
        QCOMPARE(TextOf(Again.first()), QByteArray("Hej 88888888"));
        QCOMPARE(C.MemoBeskedTekst->toPlainText(), QString("Hej {nummer}"));
        for (const TStartedRequest& R : Again) F->Answer(R, Accepted);
        // All went: a report, and the text gives way to a new one.
        QCOMPARE(P.Shown.last().Kind, QString("Information"));
        QCOMPARE(P.Shown.last().Text, QString("3 af 3 sendt."));
        QVERIFY(!F->Composer().SendingMany());
        QCOMPARE(C.MemoBeskedTekst->toPlainText(), QString());
        QVERIFY(!C.MemoBeskedTekst->isReadOnly());
        QVERIFY(C.ComboBoxStandardBeskeder->isEnabled());
        QVERIFY(C.ProgressSend->isHidden() && C.BtnAnnuller->isHidden());
        QVERIFY(C.BtnSendSMS->isVisible() && C.BtnIndsaetFelt->isVisible());
        QCOMPARE(QApplication::focusWidget(), C.MemoBeskedTekst);
        QCOMPARE(F->Sends().size(), SendManyInFlight + 2 + 3);
        // Every request has its own record.
        QCOMPARE(Dir.Read("SendteSMS.txt").count("Sendt til: "), SendManyInFlight + 2 + 3);
    }

    // Closing the summary without a send again ends it: nothing more goes.
    void SummaryClosedSendsNothingMore()
    {
        TTestDir Dir;
        Dir.Write("Personer.txt", Book);
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        Composer(F).MemoBeskedTekst->setPlainText("Hej {fornavn}");
        P.Answers = {true}; // Dahl has no first name
        F->Composer().BtnSendSMSClick();
        for (int I = 0; I < F->Sends().size(); ++I)
            F->Answer(F->Sends().at(I), I == 0 ? Refusal(7, "Ugyldigt nummer") : Accepted);
        QCOMPARE(P.Shown.last().Kind, QString("Offer"));
        QVERIFY(P.Shown.last().Items.isEmpty());
        QCOMPARE(F->Sends().size(), 5);
        QVERIFY(!F->Composer().SendingMany());
        QCOMPARE(Composer(F).MemoBeskedTekst->toPlainText(), QString());
    }
};

QTEST_MAIN(TstPersonalComposer)
#include "tst_PersonalComposer.moc"
