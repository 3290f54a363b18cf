#include "platform/QtPrompter.h"
#include <QApplication>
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
