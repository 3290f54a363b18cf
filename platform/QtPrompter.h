#pragma once
#include "platform/Prompter.h"
#include <QMessageBox>
#include <memory>

class QWidget;

// The product's real dialogs. Texts are set as plain text so that nothing
// from the network or a file is ever interpreted as markup.
class TQtPrompter : public TPrompter {
public:
    explicit TQtPrompter(QWidget* Parent = nullptr) : FParent(Parent) {}
    void SetParent(QWidget* Parent) { FParent = Parent; }

    void Information(const QString& Caption, const QString& Text) override;
    void Error(const QString& Caption, const QString& Text) override;
    bool Question(const QString& Caption, const QString& Text, bool DefaultNo, TQuestionIcon Icon) override;
    bool InputBox(const QString& Caption, const QString& Prompt, QString& Value, int MaxLength = 0) override;

private:
    QWidget* FParent;
};

// The message box the prompter runs (tests look at it without running it).
std::unique_ptr<QMessageBox> PrompterBox(QWidget* Parent, QMessageBox::Icon Icon, const QString& Caption,
                                         const QString& Text, QMessageBox::StandardButtons Buttons,
                                         QMessageBox::StandardButton Default);
