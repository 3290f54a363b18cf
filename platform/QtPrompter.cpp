#include "platform/QtPrompter.h"
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QSpacerItem>
#include <QTimer>

namespace {
int CaptionRoom(const QString& Caption)
{
    // The window manager draws the caption in its own title font, often
    // bold, beside the program's icon and its buttons; this is a generous
    // stand-in for both, since neither can be asked for.
    QFont Font = QApplication::font("QMdiSubWindowTitleBar");
    Font.setBold(true);
    const QFontMetrics Metrics(Font);
    return Metrics.horizontalAdvance(Caption) * 11 / 10 + 8 * Metrics.height();
}
}

std::unique_ptr<QMessageBox> PrompterBox(QWidget* Parent, QMessageBox::Icon Icon, const QString& Caption,
                                         const QString& Text, QMessageBox::StandardButtons Buttons,
                                         QMessageBox::StandardButton Default)
{
    auto Box = std::make_unique<QMessageBox>(Icon, Caption, Text, Buttons, Parent);
    Box->setTextFormat(Qt::PlainText);
    // A path or address in a box can be selected and copied.
    Box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Box->setDefaultButton(Default);
    // A box sizes itself to its text and buttons; a short question under a
    // long caption would show the caption cut. A row of the caption's width
    // keeps the box at least that wide.
    if (auto* Grid = qobject_cast<QGridLayout*>(Box->layout()))
        Grid->addItem(new QSpacerItem(CaptionRoom(Caption), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      Grid->rowCount(), 0, 1, Grid->columnCount());
    return Box;
}

namespace {
// Each box that is up, told once its own loop runs (off unless asked for,
// with QT_LOGGING_RULES="pv.boxes.debug=true"): what a user's report or a
// test that drives the program from outside can go by.
Q_LOGGING_CATEGORY(Boxes, "pv.boxes", QtWarningMsg)

int Show(QWidget* Parent, QMessageBox::Icon Icon, const QString& Caption, const QString& Text,
         QMessageBox::StandardButtons Buttons, QMessageBox::StandardButton Default)
{
    const auto Box = PrompterBox(Parent, Icon, Caption, Text, Buttons, Default);
    QTimer::singleShot(0, Box.get(), [Caption, Text] { qCDebug(Boxes).noquote() << "up:" << Caption << "-" << Text; });
    return Box->exec();
}
}

void TQtPrompter::Information(const QString& Caption, const QString& Text)
{
    Show(FParent, QMessageBox::Information, Caption, Text, QMessageBox::Ok, QMessageBox::Ok);
}

void TQtPrompter::Error(const QString& Caption, const QString& Text)
{
    Show(FParent, QMessageBox::Critical, Caption, Text, QMessageBox::Ok, QMessageBox::Ok);
}

bool TQtPrompter::Question(const QString& Caption, const QString& Text, bool DefaultNo, TQuestionIcon Icon)
{
    return Show(FParent, Icon == Warning ? QMessageBox::Warning : QMessageBox::Question, Caption, Text, QMessageBox::Yes | QMessageBox::No,
               DefaultNo ? QMessageBox::No : QMessageBox::Yes)
        == QMessageBox::Yes;
}

bool TQtPrompter::InputBox(const QString& Caption, const QString& Prompt, QString& Value, int MaxLength)
{
    QInputDialog Box(FParent);
    Box.setWindowTitle(Caption);
    Box.setLabelText(Prompt);
    Box.setInputMode(QInputDialog::TextInput);
    // The limit holds for typing only: a longer preset text would otherwise
    // be cut the moment it is shown.
    if (auto* Edit = Box.findChild<QLineEdit*>(); Edit && MaxLength > 0)
        Edit->setMaxLength(qMax(MaxLength, int(Value.size())));
    Box.setTextValue(Value);
    if (Box.exec() != QDialog::Accepted) return false;
    Value = Box.textValue();
    return true;
}

std::unique_ptr<QDialog> OfferDialog(QWidget* Parent, const QString& Caption, const QString& Text,
                                     const QString& OfferButton, const QString& ItemsLabel, const QStringList& Items)
{
    auto Box = std::make_unique<QDialog>(Parent);
    Box->setWindowTitle(Caption);
    auto* Layout = new QVBoxLayout(Box.get());
    auto* Report = new QLabel(Text, Box.get());
    Report->setObjectName(QStringLiteral("OfferText"));
    Report->setTextFormat(Qt::PlainText);
    Report->setWordWrap(true);
    Report->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Wide enough to read a summary of a few lines at a glance.
    Report->setMinimumWidth(Report->fontMetrics().averageCharWidth() * 60);
    Layout->addWidget(Report);
    if (!Items.isEmpty()) {
        auto* Label = new QLabel(ItemsLabel, Box.get());
        Label->setTextFormat(Qt::PlainText);
        Label->setWordWrap(true);
        auto* List = new QListWidget(Box.get());
        List->setObjectName(QStringLiteral("OfferItems"));
        List->setAccessibleName(ItemsLabel);
        for (const QString& Item : Items) {
            auto* Row = new QListWidgetItem(Item, List);
            Row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            Row->setCheckState(Qt::Unchecked);
        }
        Label->setBuddy(List);
        List->setMaximumHeight(List->sizeHintForRow(0) * 8 + 2 * List->frameWidth());
        Layout->addWidget(Label);
        Layout->addWidget(List);
    }
    auto* Buttons = new QDialogButtonBox(Box.get());
    QPushButton* Accept = Buttons->addButton(OfferButton, QDialogButtonBox::AcceptRole);
    Accept->setObjectName(QStringLiteral("OfferAccept"));
    QPushButton* Close = Buttons->addButton(QStringLiteral("Luk"), QDialogButtonBox::RejectRole);
    Close->setObjectName(QStringLiteral("OfferClose"));
    // Spending money again is never what Enter does by chance.
    Close->setDefault(true);
    Close->setAutoDefault(true);
    Accept->setAutoDefault(false);
    QObject::connect(Buttons, &QDialogButtonBox::accepted, Box.get(), &QDialog::accept);
    QObject::connect(Buttons, &QDialogButtonBox::rejected, Box.get(), &QDialog::reject);
    Layout->addWidget(Buttons);
    return Box;
}

bool TQtPrompter::Offer(const QString& Caption, const QString& Text, const QString& OfferButton,
                        const QString& ItemsLabel, const QStringList& Items, QList<int>& Picked)
{
    Picked.clear();
    const auto Box = OfferDialog(FParent, Caption, Text, OfferButton, ItemsLabel, Items);
    QTimer::singleShot(0, Box.get(), [Caption, Text] { qCDebug(Boxes).noquote() << "up:" << Caption << "-" << Text; });
    if (Box->exec() != QDialog::Accepted) return false;
    if (const auto* List = Box->findChild<QListWidget*>(QStringLiteral("OfferItems")))
        for (int I = 0; I < List->count(); ++I)
            if (List->item(I)->checkState() == Qt::Checked) Picked.append(I);
    return true;
}
