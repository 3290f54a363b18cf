/*
 * Builds the log pages by giving a view its source and adding a find bar. The two file pages share
 * one form, and the names and question from NamesOf set them apart. Their event filter turns a
 * double click or the Delete key into DblClick, which asks, clears the view, empties the file and
 * refreshes. The debug page instead adds entries to a store in memory that its view owns, and
 * refreshes the view after each.
 */
#include "logs/LogPages.h"
#include "logs/DebugLogStore.h"
#include "logs/LogFile.h"
#include "logs/LogFindBar.h"
#include "logs/LogView.h"
#include "logs/Logs.h"
#include "platform/Failure.h"
#include "platform/PageHost.h"
#include "platform/Prompter.h"
#include "platform/TextFile.h"
#include "service/DebugLog.h"
#include "ui_DebugLogPage.h"
#include "ui_LogPage.h"
#include <QEvent>
#include <QKeyEvent>

namespace {
// What tells the two log file pages apart.
struct TLogNames {
    const char* Group;
    const char* Caption;
    const char* View;
    const char* Reader; // what a screen reader calls the view
    const char* Question;
};

TLogNames NamesOf(TLogKind Kind)
{
    switch (Kind) {
    case TLogKind::Activity:
        return {"GroupBoxLog", "LabelLogSlet", "MemoLog", "Log", "Vil du slette hele loggen?"};
    case TLogKind::Sent:
        break;
    }
    return {"GroupBoxSendteBeskeder", "LabelSendteSlet", "MemoSendteBeskeder", "Afsendte beskeder",
            "Vil du slette hele loggen med afsendte beskeder?"};
}
}

TLogPage::TLogPage(TLogKind Kind, TPageHost& Host, const QString& FileName, QWidget* Parent)
    : QWidget(Parent)
    , ui(std::make_unique<Ui::TLogPage>())
    , FHost(Host)
    , FFileName(FileName)
{
    ui->setupUi(this);
    const TLogNames Names = NamesOf(Kind);
    ui->GroupBoxLogFil->setObjectName(QLatin1String(Names.Group));
    ui->LabelLogFilSlet->setObjectName(QLatin1String(Names.Caption));
    ui->MemoLogFil->setObjectName(QLatin1String(Names.View));
    ui->MemoLogFil->setAccessibleName(QString::fromLatin1(Names.Reader));
    FQuestion = QString::fromLatin1(Names.Question);

    TLogView* View = ui->MemoLogFil;
    View->SetSource(std::make_unique<TLogFile>(FileName));
    // Watched apart from the view itself: eventFilter expects double clicks from the viewport and
    // key presses from the view.
    View->viewport()->installEventFilter(this);
    new TLogFindBar(View, Host, this);
    // Qt asks the filter installed last first, so with this order the page sees the view's keys
    // before any filter the find bar may have put there.
    View->installEventFilter(this);
}

// Defined here because the header only declares Ui::TLogPage, and unique_ptr needs the whole type
// to delete it.
TLogPage::~TLogPage() = default;

TLogView* TLogPage::View() const { return ui->MemoLogFil; }

void TLogPage::Refresh() { View()->Refresh(); }

void TLogPage::ShowNewest() { View()->ShowNewest(); }

void TLogPage::DblClick()
{
    if (!FHost.Prompter().Question(QString::fromUtf8("Spørgsmål"), FQuestion, true)) return;
    // Emptied first: when the file cannot be written, the view stays empty
    // and the file keeps what it held.
    View()->Clear();
    WriteFileAtomic(FFileName, QByteArray());
    View()->Refresh();
}

bool TLogPage::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == View()->viewport() && Event->type() == QEvent::MouseButtonDblClick) {
        RunHandler(FHost.Prompter(), [this] { DblClick(); });
        // The event stops here whatever the answer to the question was, so the viewport does not
        // handle the double click as well.
        return true;
    }
    // Without a mouse, Delete asks the same question.
    if (Watched == View() && Event->type() == QEvent::KeyPress) {
        const auto* Key = static_cast<QKeyEvent*>(Event);
        // The keypad modifier is masked out so that Delete on the numeric keypad counts too; with
        // Shift, Ctrl or Alt held the key goes on to the view.
        if (Key->key() == Qt::Key_Delete && (Key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            RunHandler(FHost.Prompter(), [this] { DblClick(); });
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

TDebugLogPage::TDebugLogPage(TPageHost& Host, QWidget* Parent)
    : QWidget(Parent)
    , ui(std::make_unique<Ui::TDebugLogPage>())
    , FHost(Host)
{
    ui->setupUi(this);
    auto Store = std::make_unique<TDebugLogStore>();
    // Taken before the move below, which leaves Store null. The pointer is good only as long as
    // the view keeps this source.
    FStore = Store.get();
    ui->MemoDebugLog->SetSource(std::move(Store));
    new TLogFindBar(ui->MemoDebugLog, Host, this);
}

TDebugLogPage::~TDebugLogPage() = default;

void TDebugLogPage::Add(const AnsiString& Text, bool Outgoing)
{
    // The entry is stamped with the host's time at the moment it is added, and stays unseen until
    // the Refresh that follows.
    FStore->Add(DebugLogEntry(LogStamp(FHost.Now()), Text, Outgoing));
    ui->MemoDebugLog->Refresh();
}
