/*
 * A search bar for a log view, opened and driven by buttons and page shortcuts. Start sets up one
 * search from the view's selection or visible lines and runs its first step; if more remains, a
 * zero timer runs further steps until Finish reports the result and shows the hit. FSearch and
 * FWork belong together: Cancel ends both, and a new search, an edit of the text or closing the
 * bar goes through it. FGeneration ties a running search to the content it began on.
 */
#include "logs/LogFindBar.h"
#include "logs/LogView.h"
#include "platform/AnsiText.h"
#include "platform/Failure.h"
#include "platform/PageHost.h"
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimerEvent>
#include <QToolButton>

namespace {
const QString NotFound = QStringLiteral("Ikke fundet");
const QString Busy = QString::fromUtf8("Søger ...");
const QString FromStart = QStringLiteral("Fortsat fra begyndelsen");
const QString FromEnd = QStringLiteral("Fortsat fra slutningen");
// A selection longer than this is no text to look for.
constexpr qint64 LongestPrefill = 200;
// Room between the view and the bar.
constexpr int Gap = 4;

// The platform's own bindings for the command, with Own put first when they lack it, so that the
// key works on platforms that bind the command differently or not at all.
QList<QKeySequence> Keys(QKeySequence::StandardKey Standard, const QKeySequence& Own)
{
    QList<QKeySequence> All = QKeySequence::keyBindings(Standard);
    if (!All.contains(Own)) All.prepend(Own);
    return All;
}
} // namespace

// The bar becomes a sibling of the view, so the view must already have a parent. The shortcuts
// belong to Page instead, since their contexts are judged from the widget that owns them. Host is
// kept by reference and must outlive the bar.
TLogFindBar::TLogFindBar(TLogView* View, TPageHost& Host, QWidget* Page)
    : QWidget(View->parentWidget())
    , FView(View)
    , FHost(Host)
{
    setObjectName(QStringLiteral("PanelSoeg"));
    FCaption = new QLabel(QString::fromUtf8("Søg:"), this);
    FCaption->setObjectName(QStringLiteral("LabelSoeg"));
    FCaption->setTextFormat(Qt::PlainText);
    FEdit = new QLineEdit(this);
    FEdit->setObjectName(QStringLiteral("EditSoeg"));
    FCaption->setBuddy(FEdit);
    FPrevious = new QPushButton(QStringLiteral("Forrige"), this);
    FPrevious->setObjectName(QStringLiteral("BtnSoegForrige"));
    FNext = new QPushButton(QString::fromUtf8("Næste"), this);
    FNext->setObjectName(QStringLiteral("BtnSoegNaeste"));
    for (QPushButton* B : {FPrevious, FNext}) {
        // The field keeps the focus, so that Enter goes on searching.
        B->setFocusPolicy(Qt::NoFocus);
        // In a dialog, Enter can press an auto-default button; here Enter belongs to the search
        // field.
        B->setAutoDefault(false);
    }
    FMessage = new QLabel(this);
    FMessage->setObjectName(QStringLiteral("LabelSoegResultat"));
    FMessage->setTextFormat(Qt::PlainText);
    // Reserves the width of a long message from the start, so that the field does not shrink when
    // that message appears.
    FMessage->setMinimumWidth(FMessage->fontMetrics().horizontalAdvance(FromStart) + 4);
    FClose = new QToolButton(this);
    FClose->setObjectName(QStringLiteral("BtnSoegLuk"));
    FClose->setText(QString(QChar(0x00D7)));
    FClose->setAccessibleName(QStringLiteral("Luk"));
    FClose->setAutoRaise(true);
    FClose->setFocusPolicy(Qt::NoFocus);

    auto* Row = new QHBoxLayout(this);
    Row->setContentsMargins(0, 0, 0, 0);
    Row->setSpacing(4);
    Row->addWidget(FCaption);
    Row->addWidget(FEdit, 1);
    Row->addWidget(FPrevious);
    Row->addWidget(FNext);
    Row->addWidget(FMessage);
    Row->addWidget(FClose);
    // An explicit hide keeps the bar from showing along with its parent; ShowBar brings it up.
    hide();
    // On a page laid out in a column the bar has its place below the view
    // there, and the column gives it room while it shows.
    if (auto* Column = qobject_cast<QBoxLayout*>(parentWidget()->layout())) {
        const int At = Column->indexOf(View);
        // The index is -1 when the view is not directly in this layout; FInColumn then stays false
        // and ShowBar places the bar by hand.
        if (At >= 0) {
            Column->insertWidget(At + 1, this);
            FInColumn = true;
        }
    }

    // Wraps a method as a slot that runs through RunHandler. Work is captured by value because the
    // slot runs long after this call has returned.
    const auto Handle = [this](void (TLogFindBar::*Work)()) {
        return [this, Work] { RunHandler(FHost.Prompter(), [this, Work] { (this->*Work)(); }); };
    };
    connect(FPrevious, &QPushButton::clicked, this, Handle(&TLogFindBar::FindPrevious));
    connect(FNext, &QPushButton::clicked, this, Handle(&TLogFindBar::FindNext));
    connect(FClose, &QToolButton::clicked, this, Handle(&TLogFindBar::Close));
    // Another text: what was found or not found was about the old one.
    connect(FEdit, &QLineEdit::textEdited, this, [this] { Cancel(); Say(QString()); });
    // Lets eventFilter take Enter before the field handles it.
    FEdit->installEventFilter(this);

    // The keys work wherever the page shows, the tab bar focused too; only
    // the page in front has them.
    const auto Shortcut = [Page](const QList<QKeySequence>& Sequences, Qt::ShortcutContext Context) {
        auto* S = new QShortcut(Page);
        S->setKeys(Sequences);
        S->setContext(Context);
        return S;
    };
    connect(Shortcut(Keys(QKeySequence::Find, QKeySequence(Qt::CTRL | Qt::Key_F)), Qt::WindowShortcut),
            &QShortcut::activated, this, Handle(&TLogFindBar::Open));
    connect(Shortcut(Keys(QKeySequence::FindNext, QKeySequence(Qt::Key_F3)), Qt::WindowShortcut),
            &QShortcut::activated, this, Handle(&TLogFindBar::FindNext));
    connect(Shortcut(Keys(QKeySequence::FindPrevious, QKeySequence(Qt::SHIFT | Qt::Key_F3)), Qt::WindowShortcut),
            &QShortcut::activated, this, Handle(&TLogFindBar::FindPrevious));
    // Escape closes the bar from the field or the view.
    FEscape = Shortcut({QKeySequence(Qt::Key_Escape)}, Qt::WidgetWithChildrenShortcut);
    // Enabled only while the bar is open, so that Escape otherwise keeps its usual meaning on the
    // page.
    FEscape->setEnabled(false);
    connect(FEscape, &QShortcut::activated, this, Handle(&TLogFindBar::Close));
}

TLogFindBar::~TLogFindBar() = default;

QString TLogFindBar::Message() const { return FMessage->text(); }

void TLogFindBar::Say(const QString& Text) { FMessage->setText(Text); }

// Makes room for the bar, either through the column layout or by shrinking the view. A second call
// must do nothing: it would save the already shrunken geometry in FViewPlace, and Close would
// restore that.
void TLogFindBar::ShowBar()
{
    if (FOpen) return;
    FOpen = true;
    if (FInColumn) {
        show();
        // Lays out at once, so that the view has its new size before Start asks which lines it
        // shows.
        parentWidget()->layout()->activate();
        FEscape->setEnabled(true);
        return;
    }
    FViewPlace = FView->geometry();
    const int Height = sizeHint().height();
    // A view at y 10 with height 300 and a bar of 24 shrinks to 272 and ends at row 281; the bar
    // takes rows 286 to 309, leaving the gap of 4. The + 1 is there because QRect::bottom() is the
    // last row inside.
    FView->setGeometry(FViewPlace.adjusted(0, 0, 0, -(Height + Gap)));
    setGeometry(FViewPlace.x(), FViewPlace.bottom() + 1 - Height, FViewPlace.width(), Height);
    show();
    raise();
    FEscape->setEnabled(true);
}

// A short selection within one line becomes the search text; otherwise the field keeps what it
// had. The text ends up selected, so typing replaces it.
void TLogFindBar::Open()
{
    ShowBar();
    const qint64 From = FView->SelectionStart(), To = FView->SelectionEnd();
    if (To > From && To - From <= LongestPrefill && FView->Source()) {
        QByteArray Selected(To - From, Qt::Uninitialized);
        const qint64 Got = FView->Source()->Read(From, Selected.data(), Selected.size());
        // The source may give fewer bytes than asked, and the rest of the buffer is uninitialized.
        Selected.truncate(std::max<qint64>(Got, 0));
        if (!Selected.isEmpty() && !Selected.contains('\r') && !Selected.contains('\n'))
            FEdit->setText(AnsiToQString(Selected));
    }
    FEdit->setFocus(Qt::ShortcutFocusReason);
    FEdit->selectAll();
}

void TLogFindBar::Close()
{
    Cancel();
    if (!FOpen) return;
    FOpen = false;
    FEscape->setEnabled(false);
    // Asked before hide(), because hiding a widget that holds the focus moves the focus away.
    const bool HadFocus = isAncestorOf(QApplication::focusWidget());
    hide();
    if (FInColumn) parentWidget()->layout()->activate();
    else FView->setGeometry(FViewPlace);
    Say(QString());
    if (HadFocus) FView->setFocus(Qt::OtherFocusReason);
}

// With nothing to look for, this opens the bar for typing instead of searching.
void TLogFindBar::FindNext()
{
    if (FEdit->text().isEmpty()) return Open();
    Start(TLogSearch::Forward);
}

void TLogFindBar::FindPrevious()
{
    if (FEdit->text().isEmpty()) return Open();
    Start(TLogSearch::Backward);
}

// Leaves the message as it is; callers that need it cleared do so themselves.
void TLogFindBar::Cancel()
{
    FWork.stop();
    FSearch.reset();
}

// Begins a new search in place of any running one. The timer also comes here when the view's
// content was replaced, so the text and the starting point are worked out afresh each time.
void TLogFindBar::Start(TLogSearch::TDirection Direction)
{
    Cancel();
    // F3 with the bar closed: it shows to say what was found, with the text
    // it had, and the focus stays where it is.
    ShowBar();
    bool Replaced = false;
    const AnsiString Text = QStringToAnsi(FEdit->text(), Replaced);
    TLogSource* Source = FView->Source();
    // A character that code page 1252 cannot hold is in no log.
    if (Replaced || !Source) return Say(NotFound);
    // Comes before the positions and the generation are read, so that both describe the content
    // about to be searched.
    FView->Refresh();
    qint64 From;
    if (FView->HasSelection()) {
        // One past the start, so that going forward does not find the selected hit again but can
        // find one overlapping it: after "aa" at 0 in "aaa", the search goes on from 1 and meets
        // the next.
        From = FView->SelectionStart() + (Direction == TLogSearch::Forward ? 1 : 0);
    } else if (Direction == TLogSearch::Forward) {
        // Without a selection the search starts at what is on screen; a negative value means there
        // is no such line, and the log's own end is used.
        From = FView->TopLine() >= 0 ? FView->TopLine() : Source->Begin();
    } else {
        From = FView->BottomLineEnd() >= 0 ? FView->BottomLineEnd() : Source->End();
    }
    FDirection = Direction;
    FGeneration = FView->Generation();
    FSearch = std::make_unique<TLogSearch>(*Source, Text, From, Direction, true);
    // A short log is searched at once; a long one goes on between the
    // window's other work.
    if (FSearch->Step(StepBudget)) {
        // Step returned true, so there is more to search. A timer of 0 fires again each time the
        // event loop comes round, which lets painting and input in between the steps.
        Say(Busy);
        FWork.start(0, this);
    } else {
        Finish();
    }
}

// Needs a search in FSearch whose Step has returned false.
void TLogFindBar::Finish()
{
    FWork.stop();
    // Taken out of the member first, so that no search counts as running while the view moves to
    // the hit; it is freed on return.
    const std::unique_ptr<TLogSearch> Search = std::move(FSearch);
    if (!Search->Found()) return Say(NotFound);
    Say(!Search->Wrapped() ? QString() : FDirection == TLogSearch::Forward ? FromStart : FromEnd);
    FView->ShowRange(Search->HitFrom(), Search->HitTo());
}

void TLogFindBar::timerEvent(QTimerEvent* Event)
{
    if (Event->timerId() != FWork.timerId()) return QWidget::timerEvent(Event);
    RunHandler(FHost.Prompter(), [this] {
        if (!FSearch) return FWork.stop();
        // The view started over on other content: the search does too.
        if (FView->Generation() != FGeneration) return Start(FDirection);
        // One step for each tick; the timer keeps running until Finish stops it.
        if (!FSearch->Step(StepBudget)) Finish();
    });
}

// Enter searches forward and Shift+Enter backward, on the main keys and the keypad alike.
// Returning true consumes the key, so it reaches neither the field nor a dialog's default button.
bool TLogFindBar::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == FEdit && Event->type() == QEvent::KeyPress) {
        const auto* Key = static_cast<QKeyEvent*>(Event);
        if (Key->key() == Qt::Key_Return || Key->key() == Qt::Key_Enter) {
            const bool Back = Key->modifiers() & Qt::ShiftModifier;
            RunHandler(FHost.Prompter(), [this, Back] { Back ? FindPrevious() : FindNext(); });
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}
