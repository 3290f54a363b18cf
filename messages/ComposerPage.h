#pragma once
// The composer, the right column of "Send SMS": the sender number, the
// recipient list and the extra numbers typed beside it, the time to send
// at, a standard message to start from, the message and its figures
// (characters, messages, price), and sending. Which recipients the list
// holds is the address book page's to say: it is told of every change of
// the extra numbers and of a node dropped on the list, and hands the
// recipients back. The account sends and answers.
//
// A text with fields ("Hej {fornavn}") gives each recipient his own text:
// the figures are exact per recipient, a preview shows the text of the
// recipient chosen in the list, and recipients whose texts differ are sent
// as a list of requests the user follows and may stop, ending in one
// summary. A text without fields is sent exactly as it always was.
#include "addressbook/Recipients.h"
#include "messages/PersonalText.h"
#include "messages/SendMany.h"
#include "messages/SendRequest.h"
#include "messages/Sending.h"
#include "platform/AnsiText.h"
#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>

class TAccount;
class TIniFile;
class TPageHost;
class TRecipientListModel;

namespace Ui {
class TComposerPage;
}

class TComposerPage : public QWidget {
    Q_OBJECT
public:
    // SentFileName is "SendteSMS.txt", where every message sent is recorded.
    TComposerPage(TPageHost& Host, TAccount& Account, const TIniFile& Settings, TIniFile& StdTexts,
                  const QString& SentFileName, QWidget* Parent = nullptr);
    ~TComposerPage() override;

    Ui::TComposerPage& Controls() const { return *ui; }

    // Start-up: the pickers at now, the figures of an empty message.
    void FormCreate();
    // The recipients changed: their entries as they are sent, how many are
    // domestic and foreign, and the person behind each (read here, at once:
    // the fields are copied).
    void SetRecipients(const TRecipients& Recipients);
    // The standard messages' names, as the picker offers them.
    void SetStandardMessageNames(const QStringList& Names);
    // The extra numbers as typed.
    AnsiString ExtraNumbers() const;
    // A failed send's extra numbers go back into the field when it is empty
    // (never over what the user typed since); true when they did.
    bool PutBackExtraNumbers(const AnsiString& Numbers);

    // The figures for a message of Count characters (the memo's change
    // handler counts them).
    void SetCharCount(int Count);
    void MemoBeskedTekstChange();
    void UpdateMessageInfo();
    void CheckSendSenereClick();
    void ComboBoxStandardBeskederClick();
    void BtnSendSMSClick();
    void BtnAnnullerClick();
    // Puts {fornavn}, {efternavn}, {navn} or {nummer} at the text's cursor.
    void InsertField(TField Field);
    // The service's answer to the send or schedule request Id, as the
    // composer tells it (the record is the sender's).
    void HandleSendOutcome(const AnsiString& Result, quint64 Id = 0);
    // Records the message in "SendteSMS.txt"; returns the record's stamp.
    AnsiString LogSentMessage();

    int CharCount() const { return FCharCount; }
    int MessageCount() const { return FMessageCount; }
    int DomesticCount() const { return FDomesticCount; }
    int ForeignCount() const { return FForeignCount; }
    // Sends whose answer has not come yet.
    int PendingSends() const { return int(FPending.size()); }
    // A list of personal messages is on its way, or its summary is open:
    // the text is the list's until the summary closes.
    bool SendingMany() const { return FSendingMany; }
    TSendMany& SendMany() const { return *FSendMany; }
    // What writes every send of the window, the composer's own and those
    // handed over to it, to the logs and the service.
    TSender& Sender() const { return *FSender; }

signals:
    // A message was added to "SendteSMS.txt".
    void MessageRecorded();
    // The extra numbers as typed changed (on every keystroke).
    void ExtraNumbersChanged(const AnsiString& Numbers);
    // A node dragged out of the address book was dropped on the recipient list.
    void NodeDropped();

protected:
    void resizeEvent(QResizeEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    // What a send carried, kept until its answer comes, so that a failed one
    // can be put back whatever was sent after it.
    struct TPendingSend {
        AnsiString Text;
        AnsiString ExtraNumbers;
    };
    // Not logged on: tells why, and offers what can be done. The box of no
    // number and password stays for when none are stored.
    void ExplainNotLoggedOn();
    // Asks before a send that costs more than the balance last shown; true
    // to send.
    bool CostConfirmed();
    // Tells the user how the send Id ended.
    void SendFinished(quint64 Id, const TSendResult& Result);
    // A failed send's text back into the empty composer (never over new
    // text), and the status line saying where it is. Cause is what the
    // status line said of the failure.
    void PutBackFailedSend(quint64 Id, const AnsiString& Cause, TSendFailure Failure);
    void FillSenderNumbers();
    // The marks of unknown fields in the text, the line naming them, and
    // the preview.
    void ShowFields();
    void UpdatePreview();
    // A list of requests, one for each distinct text: the text stays, read
    // only, while it goes and until its summary is closed.
    void StartMany(const QList<TSendInput>& Sends);
    void SendManyProgress(int Done, int Total);
    void SendManyFinished(const TSendManySummary& Summary);
    void EndSendingMany();
    void ShowSendProgress(bool Show);
    void FitTextAreas();
    // The three figures under the message in one row while they fit the
    // page's width, the characters left, the messages after them, the price
    // at the right; else the price goes to the line below, and else each
    // figure has a line of its own, so that no figure is ever cut.
    void ArrangeFigures();
    Ui::TComposerPage* ui;
    int FFigureLines = 1;
    int FTextAreaMinimum = 0; // the text boxes' own least height
    TPageHost& FHost;
    TAccount& FAccount;
    const TIniFile& FSettings;
    TIniFile& FStdTexts;
    QString FSentFileName;
    TRecipientListModel* FRecipientModel;
    TSender* FSender;
    int FCharCount = 0;
    int FDomesticCount = 0;
    int FForeignCount = 0;
    int FMessageCount = 0;
    qint64 FCost = 0;
    QList<AnsiString> FRecipientEntries;
    QList<TRecipientFields> FFields; // each recipient's, in the list's order
    TPersonalText FText;             // the text as typed, read for its fields
    AnsiString FUnknownShown;        // the line naming unknown fields, as last said
    TSendMany* FSendMany;
    bool FSendingMany = false;
    QHash<quint64, TPendingSend> FPending; // by request Id
};
