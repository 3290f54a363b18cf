#include "platform/QtPrompter.h"
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace {
int Show(QWidget* Parent, QMessageBox::Icon Icon, const QString& Caption, const QString& Text,
         QMessageBox::StandardButtons Buttons, QMessageBox::StandardButton Default)
{
    QMessageBox Box(Icon, Caption, Text, Buttons, Parent);
    Box.setTextFormat(Qt::PlainText);
    Box.setDefaultButton(Default);
    return Box.exec();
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
