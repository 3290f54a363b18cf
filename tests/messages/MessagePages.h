#pragma once
// The pages of "Send SMS" and "Standard beskeder" wired as the window wires
// them, with a fake host and an account whose requests are recorded.
#include "addressbook/AddressBookPage.h"
#include "app/PageWiring.h"
#include "logs/Logs.h"
#include "messages/ComposerPage.h"
#include "messages/StdMessagesPage.h"
#include "platform/IniFile.h"
#include "support/PageFixture.h"
#include "support/TestDir.h"
#include "ui_ComposerPage.h"
#include "ui_StdMessagesPage.h"
#include <QCoreApplication>
#include <QHBoxLayout>
#include <memory>

inline const QDateTime Now(QDate(2026, 12, 15), QTime(10, 0, 0));

struct TFigures {
    QString Chars, Messages, Price;
    bool Send;
};

// The pages of "Send SMS" and "Standard beskeder", wired as the window
// wires them, over the data files of Dir.
class TMessagePages {
public:
    TMessagePages(const TTestDir& Dir, TPrompter& P, std::function<QDateTime()> Clock)
        : FFiles(Dir.Path())
        , FSettings(FFiles.IniFileName)
        , FStdTexts(FFiles.StdTextFileName)
        , FHost(P, &FStdSheet, std::move(Clock))
        , FAccount(FSettings, FHost)
        , FAddressBook(FHost, FAccount.Account(), FFiles.PersonFileName, &FSheet)
        , FComposer(FHost, FAccount.Account(), FSettings, FStdTexts, FFiles.SentFileName, &FSheet)
        , FStdMessages(FHost, FStdTexts)
    {
        // "Send SMS": the address book beside the composer.
        auto* Row = new QHBoxLayout(&FSheet);
        Row->addWidget(&FAddressBook, 1);
        Row->addWidget(&FComposer, 1);
        FSheet.resize(553, 520);
        // "Standard beskeder" in a window of its own.
        (new QHBoxLayout(&FStdSheet))->addWidget(&FStdMessages);
        WirePages({&FAddressBook, &FComposer, &FStdMessages}, nullptr, P);
        FStdMessages.LoadStandardMessageNames();
        FComposer.FormCreate();
    }
    TAccount& Account() { return FAccount.Account(); }
    TAddressBookPage& AddressBook() { return FAddressBook; }
    TComposerPage& Composer() { return FComposer; }
    TStdMessagesPage& StdMessages() { return FStdMessages; }
    QWidget& Window() { return FStdSheet; }
    QWidget& Sheet() { return FSheet; }
    void Show()
    {
        FStdSheet.show();
        FSheet.show();
    }
    const TFakeHost& Host() const { return FHost; }
    const QList<TStartedRequest>& Requests() const { return FAccount.Requests(); }
    void Answer(TRequestKind Kind, const AnsiString& Result) { FAccount.Answer(Kind, Result); }
    // Answers one request as its worker would.
    void Answer(const TStartedRequest& R, const AnsiString& Result, bool Left = true)
    {
        FAccount.Account().RequestDone(Result, "<answer/>", R.Kind, R.Id, Left);
    }
    // The send and schedule requests, in the order they were started.
    QList<TStartedRequest> Sends() const
    {
        QList<TStartedRequest> L;
        for (const TStartedRequest& R : FAccount.Requests())
            if (R.Kind == rkSendMessage || R.Kind == rkScheduleMessage) L.append(R);
        return L;
    }
    int Requests(TRequestKind Kind) const
    {
        int N = 0;
        for (const TStartedRequest& R : FAccount.Requests()) N += R.Kind == Kind;
        return N;
    }

private:
    QWidget FStdSheet;
    QWidget FSheet;
    TDataFiles FFiles;
    TIniFile FSettings;
    TIniFile FStdTexts;
    TFakeHost FHost;
    TRecordingAccount FAccount;
    TAddressBookPage FAddressBook;
    TComposerPage FComposer;
    TStdMessagesPage FStdMessages;
};

inline Ui::TStdMessagesPage& StdMessages(const std::unique_ptr<TMessagePages>& F) { return F->StdMessages().Controls(); }
inline Ui::TComposerPage& Composer(TMessagePages& F) { return F.Composer().Controls(); }
inline Ui::TComposerPage& Composer(const std::unique_ptr<TMessagePages>& F) { return Composer(*F); }

inline TFigures Figures(TMessagePages& F)
{
    return {Composer(F).LabelxTegn->text(), Composer(F).LabelxBeskeder->text(), Composer(F).LabelPris->text(),
            Composer(F).BtnSendSMS->isEnabled()};
}

// Lets the layouts that a change of font or size asked for do their work.
inline void Settle()
{
    for (int Round = 0; Round < 4; ++Round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

